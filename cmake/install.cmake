# What goes beside the programs: the user's notes, the manual page, the
# desktop entry (which opens the program in its own window).
install(FILES ${CMAKE_SOURCE_DIR}/LISEZMOI DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/vrz.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/vrz.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
