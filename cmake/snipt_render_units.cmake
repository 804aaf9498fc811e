# Units of snipt-render that stand on their own: the pages of a document and
# runs of them for several Ghostscript processes, the fonts a user may choose
# and the font map made for them; and the checkers of rendered pages. A test
# program of their own until the program's library takes them in. Included
# where the tests are set up.
add_library(snipt_render_units STATIC
  snipt_render/cidfmap.cpp
  snipt_render/font_file.cpp
  snipt_render/page_runs.cpp
)
target_include_directories(snipt_render_units PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(snipt_render_unit_tests
  snipt_render/cidfmap_test.cpp
  snipt_render/font_file_test.cpp
  snipt_render/page_runs_test.cpp
)
target_compile_definitions(snipt_render_unit_tests PRIVATE
  SNIPT_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(snipt_render_unit_tests PRIVATE snipt_render_units GTest::gtest_main)
gtest_discover_tests(snipt_render_unit_tests DISCOVERY_TIMEOUT 60)

add_test(NAME png_alpha_check.selftest
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/test/png_alpha_check_selftest.py)
add_test(NAME raster_compare.selftest
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/test/raster_compare_selftest.py)
