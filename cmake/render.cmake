# snipt-render in the build tree, the pictures in docs/, and the tests of
# everything a user meets outside the filters: snipt-render, the man pages,
# the installed tree, the Debian package and the README.

# The build directory holds snipt-render beside snipt and sniptv, with the
# font map in share/snipt below it, where the program looks for it.
foreach(file IN LISTS SNIPT_SHARE_FILES)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/share/snipt/${file}
                 ${CMAKE_CURRENT_BINARY_DIR}/share/snipt/${file} COPYONLY)
endforeach()

# Renders the first page of the sample text from both programs into docs/.
add_custom_target(docs_pictures
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/docs/make-pictures.sh
          $<TARGET_FILE:snipt> $<TARGET_FILE:sniptv> $<TARGET_FILE:snipt-render>
          ${CMAKE_CURRENT_SOURCE_DIR}
  DEPENDS snipt sniptv snipt-render
  COMMENT "Rendering the pictures in docs/"
  VERBATIM)

if(SNIPT_BUILD_TESTS)
  # Each script holds the one list of its checks, as checks="...".
  foreach(script IN ITEMS snipt_render_test render_quality_test page_outputs_test
                      render_outputs_test)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/test/${script}.sh)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(STRINGS ${path} line REGEX "^checks=\"[a-z_ ]+\"$")
    string(REGEX REPLACE "^checks=\"(.*)\"$" "\\1" checks "${line}")
    separate_arguments(checks)
    if(NOT checks)
      message(FATAL_ERROR "${path}: no checks=\"...\" line")
    endif()
    foreach(check IN LISTS checks)
      add_test(NAME snipt_render.${check}
               COMMAND sh ${path} ${check} $<TARGET_FILE:snipt> $<TARGET_FILE:sniptv>
                       $<TARGET_FILE:snipt-render> ${CMAKE_CURRENT_SOURCE_DIR})
    endforeach()
  endforeach()
  # Every code of JIS X 0208 in the four fonts against the fonts' own glyphs
  # (the installed or the chosen ones),
  # with fontTools, which Debian installs for its own Python only.
  find_program(SNIPT_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  foreach(check IN ITEMS whole_set png_pdf chosen_fonts)
    add_test(NAME snipt_render.glyph_set.${check}
             COMMAND ${SNIPT_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/test/glyph_set_test.py
                     ${check} ${CMAKE_CURRENT_BINARY_DIR}/snipt-render ${CMAKE_CURRENT_SOURCE_DIR})
  endforeach()
  # What the letters look like on the page, in the IPAex fonts and the chosen ones.
  foreach(check IN ITEMS small_cutouts svg_hairlines centring vertical_forms)
    add_test(NAME snipt_render.fidelity.${check}
             COMMAND ${SNIPT_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/test/print_fidelity_test.py
                     ${check} ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endforeach()
  # Every single-byte character -f draws, with ink in the PNG pages.
  add_test(NAME snipt_render.full_width_ink
           COMMAND ${SNIPT_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/test/full_width_ink_test.py
                   $<TARGET_FILE:snipt> $<TARGET_FILE:sniptv> $<TARGET_FILE:snipt-render>)
  add_test(NAME man_pages
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/test/man_test.sh ${CMAKE_CURRENT_BINARY_DIR}/docs
                   ${PROJECT_VERSION})
  add_test(NAME install.tree_and_package
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/test/install_test.sh
                   ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME readme.commands
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/test/readme_test.sh
                   ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
endif()
