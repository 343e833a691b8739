# What `cmake --install` puts below its prefix. The resource tree is compiled into
# the binary, so the programs need nothing else of this tree at run time.
include(GNUInstallDirs)

install(TARGETS tuvi quib-serve RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(TUVI_APP_ID org.tuvi.tuvi)
set(TUVI_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${TUVI_DESKTOP_DIR}/${TUVI_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/resources/${TUVI_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TUVI_DESKTOP_DIR}/icons/${TUVI_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 64 128 256)
  install(FILES ${TUVI_DESKTOP_DIR}/icons/${TUVI_APP_ID}-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${TUVI_APP_ID}.png)
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/quibs/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/tuvi/examples)
