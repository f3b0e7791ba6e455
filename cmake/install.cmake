# Installation and the Debian package. The launcher finds everything else
# relative to itself: bin/pc98, LIBDIR/pc98menu/{dos/,pc98font.rom},
# DATADIR/pc98menu/demo, the docs, the man page and the bash completion.
include(GNUInstallDirs)
set(PC98_PKG_LIBDIR ${CMAKE_INSTALL_LIBDIR}/pc98menu)
set(PC98_PKG_DATADIR ${CMAKE_INSTALL_DATADIR}/pc98menu)
file(RELATIVE_PATH PC98_REL_LIBDIR /r/${CMAKE_INSTALL_BINDIR} /r/${PC98_PKG_LIBDIR})
file(RELATIVE_PATH PC98_REL_DATADIR /r/${CMAKE_INSTALL_BINDIR} /r/${PC98_PKG_DATADIR})
target_compile_definitions(pc98_launcher PRIVATE
  PC98_REL_LIBDIR="${PC98_REL_LIBDIR}" PC98_REL_DATADIR="${PC98_REL_DATADIR}"
  PC98_VERSION="${PROJECT_VERSION}")

install(TARGETS pc98_launcher RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS command pelmo shutter dasuk elis pcesc movbat
        RUNTIME DESTINATION ${PC98_PKG_LIBDIR}/dos)
install(FILES ${CMAKE_BINARY_DIR}/share/pc98font.rom DESTINATION ${PC98_PKG_LIBDIR})
if(TARGET pc98_window)
  install(TARGETS pc98_window LIBRARY DESTINATION ${PC98_PKG_LIBDIR})
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ DESTINATION ${PC98_PKG_DATADIR}/demo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "pc98.1.txt" EXCLUDE)

# The man page, written as text in docs/pc98.1.txt and turned into roff here.
set(PC98_MAN ${CMAKE_BINARY_DIR}/share/man/pc98.1)
add_custom_command(
  OUTPUT ${PC98_MAN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man
  COMMAND awk -v version=${PROJECT_VERSION} -f ${PROJECT_SOURCE_DIR}/scripts/man2roff.awk
          ${PROJECT_SOURCE_DIR}/docs/pc98.1.txt > ${PC98_MAN}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/pc98.1.txt ${PROJECT_SOURCE_DIR}/scripts/man2roff.awk
  COMMENT "Making the man page pc98(1)"
  VERBATIM)
add_custom_target(pc98_man ALL DEPENDS ${PC98_MAN})
install(FILES ${PC98_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/scripts/pc98.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pc98)

# What the demo needs, and nothing more (scripts/demo.sh builds this).
add_custom_target(demo_programs DEPENDS pc98_launcher command pelmo shutter dasuk elis pcesc movbat pc98font)

# cpack -G DEB
set(CPACK_PACKAGE_NAME pc98menu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "pc98menu developers <pc98menu@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hard-disk menu for the PC-9801, and a virtual PC-9801 to run it")
set(CPACK_PACKAGE_DESCRIPTION
  "PELMO is a full-screen menu for the PC-9801 under DOS: menu pages and submenus,\n function keys, a calendar with memos, an analog clock and a screen saver.\n The package holds the virtual machine it runs on (DOS over the host's files,\n the command interpreter, window and terminal front ends) and the launcher pc98.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "vim-tiny | editor")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tmux")
include(CPack)
