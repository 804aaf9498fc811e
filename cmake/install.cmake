# Install rules and the Debian package: cmake --install puts the two filters
# and snipt-render in bin/, the man pages in share/man/man1/ and the font map
# in share/snipt/, where snipt-render finds it from bin/; cpack -G DEB packs
# the same tree.
include(GNUInstallDirs)

install(TARGETS snipt sniptv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS tools/snipt-render DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES share/snipt/cidfmap share/snipt/guard.ps share/snipt/prelude.ps
        DESTINATION ${CMAKE_INSTALL_DATADIR}/snipt)
install(FILES docs/snipt.1 docs/sniptv.1 docs/snipt-render.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME snipt)
set(CPACK_PACKAGE_VENDOR "snipt developers")
set(CPACK_PACKAGE_CONTACT "snipt developers <snipt@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese text as a cut-out letter collage in PostScript")
set(CPACK_PACKAGE_DESCRIPTION
    "snipt and sniptv read Shift-JIS text and write a PostScript document in which every\n"
    "double-byte character is a separately cut, sized, tilted and styled patch, set\n"
    "horizontally (snipt) or vertically (sniptv). snipt-render turns a document into a\n"
    "PDF or PNG pages through Ghostscript with the IPAex fonts.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
# The filters need nothing; snipt-render needs Ghostscript and the fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ghostscript, fonts-ipaexfont-mincho, fonts-ipaexfont-gothic")
include(CPack)
