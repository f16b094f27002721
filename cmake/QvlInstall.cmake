# cmake --install lays the program out below the prefix:
#   bin/quorvelle
#   lib/quorvelle/libqvl_ftd2xx.so     loaded from ../lib/quorvelle/ beside the program
#   share/quorvelle/                   the resources, only read
#   share/applications/quorvelle.desktop, share/icons/hicolor/256x256/apps/quorvelle.png
#   share/mime/packages/quorvelle.xml  the types of the show files, opened by the program
install(TARGETS quorvelle RUNTIME DESTINATION bin)
install(TARGETS qvl_ftd2xx LIBRARY DESTINATION lib/quorvelle)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION share/quorvelle)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/quorvelle.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/quorvelle.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/quorvelle.xml DESTINATION share/mime/packages)

# The desktop learns the new types and which program opens them; a staged
# install (DESTDIR, for a package) leaves that to the package's own steps and
# touches nothing of the prefix itself.
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    find_program(QVL_UPDATE_MIME update-mime-database)
    find_program(QVL_UPDATE_DESKTOP update-desktop-database)
    if(QVL_UPDATE_MIME)
      execute_process(COMMAND ${QVL_UPDATE_MIME} "${CMAKE_INSTALL_PREFIX}/share/mime")
    endif()
    if(QVL_UPDATE_DESKTOP)
      execute_process(COMMAND ${QVL_UPDATE_DESKTOP} "${CMAKE_INSTALL_PREFIX}/share/applications")
    endif()
  endif()
]])
