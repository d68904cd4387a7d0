# What goes beside the programs: the user's notes, the manual pages, the
# desktop entry (which opens the program in its own window) with its icon,
# and the description that software centres show.
install(FILES ${CMAKE_SOURCE_DIR}/LISEZMOI DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/vrz.1 ${CMAKE_SOURCE_DIR}/data/vrz-meter.1
              ${CMAKE_SOURCE_DIR}/data/vrz-courbe.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/vrz.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/data/org.example.vrz.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
