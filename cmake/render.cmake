# snipt-render in the build tree and the pictures in docs/.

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
