# Install rules and the Debian package: cmake --install puts the two filters
# and snipt-render in bin/, the man pages, gzipped, in share/man/man1/, the
# font map in share/snipt/, where snipt-render finds it from bin/, and the
# copyright file and the changelog in share/doc/snipt/; cpack -G DEB packs
# the same tree, with the programs stripped.
include(GNUInstallDirs)

set(SNIPT_MAINTAINER "snipt developers <maintainers@snipt-collage.org>")

# The copyright file in the machine-readable Debian format, made from
# cmake/copyright.in, its notice and licence text taken from LICENSE, so
# that the two cannot drift apart.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" match "${license}")
set(SNIPT_COPYRIGHT ${CMAKE_MATCH_1})
string(FIND "${license}" "Permission is hereby granted" start)
string(SUBSTRING "${license}" ${start} -1 license)
string(STRIP "${license}" license)
# A continuation line starts with a space; an empty one is a lone dot.
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " SNIPT_LICENSE_TEXT " ${license}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/copyright.in
               ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)

# Compressed without name or time stamp, so that a rebuild gives the same
# bytes. A page that is a symbolic link becomes a link to the compressed page.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(man_pages)
set(page_links)
function(snipt_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${GZIP_EXECUTABLE} -n -9 -c ${source} > ${output}
                     DEPENDS ${source}
                     VERBATIM)
endfunction()
# The man pages in docs/ of the build directory, with the project's version;
# sniptv(1) is the snipt page, a link to it.
foreach(page IN ITEMS snipt.1 snipt-render.1)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/docs/${page}.in ${CMAKE_CURRENT_BINARY_DIR}/docs/${page}
                 @ONLY)
endforeach()
file(CREATE_LINK snipt.1 ${CMAKE_CURRENT_BINARY_DIR}/docs/sniptv.1 SYMBOLIC)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man)
foreach(page IN ITEMS snipt.1 sniptv.1 snipt-render.1)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/docs/${page})
  set(output ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  if(IS_SYMLINK ${source})
    file(READ_SYMLINK ${source} target)
    file(CREATE_LINK ${target}.gz ${output} SYMBOLIC)
    list(APPEND page_links ${output})
  else()
    snipt_gzip(${source} ${output})
    list(APPEND man_pages ${output})
  endif()
endforeach()
set(changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
snipt_gzip(${CMAKE_CURRENT_SOURCE_DIR}/cmake/changelog ${changelog})
add_custom_target(compressed_docs ALL DEPENDS ${man_pages} ${changelog})

install(TARGETS snipt sniptv snipt-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
list(TRANSFORM SNIPT_SHARE_FILES PREPEND share/snipt/ OUTPUT_VARIABLE share_files)
install(FILES ${share_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/snipt)
install(FILES ${man_pages} ${page_links} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/copyright
              ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The sample text in share/doc/snipt/examples/, which the man pages' first
# example reads.
install(FILES examples/kirinuki.sjis DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME snipt)
set(CPACK_PACKAGE_VENDOR "snipt developers")
set(CPACK_PACKAGE_CONTACT ${SNIPT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese text as a cut-out letter collage in PostScript")
set(CPACK_PACKAGE_DESCRIPTION
    "snipt and sniptv read Shift-JIS text and write a PostScript document in\n"
    "which every double-byte character is a separately cut, sized, tilted and\n"
    "styled patch, set horizontally (snipt) or vertically (sniptv).\n"
    "snipt-render turns a document into a PDF, PNG pages or SVG pages (through\n"
    "poppler's pdftocairo) with Ghostscript and the IPAex fonts.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_STRIP_FILES ON)
# Depends: the C library the programs link and the libpng snipt-render
# writes its PNG pages with (the C++ runtime is linked in), found by
# dpkg-shlibdeps;
# snipt-render needs Ghostscript and the fonts, which the filters do not,
# fontconfig for fonts chosen by name and poppler's pdftocairo for SVG pages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "ghostscript, fonts-ipaexfont-mincho, fonts-ipaexfont-gothic, fontconfig, poppler-utils")
include(CPack)
