# A Debian package of what `cmake --install` puts below /usr: `cpack -G DEB` in a
# release build tree (tools/package). The libraries it needs come from
# dpkg-shlibdeps; the rest are files or plugins it loads at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tuvi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "tuvi developers")
set(CPACK_PACKAGE_CONTACT "tuvi developers <tuvi@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Touch-first remote-control desktop")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "tuvi finds the VNC servers, game-controller feeders and pushed control panels\n"
  "of the local network and opens them for fingers: a VNC viewer with pinch zoom,\n"
  "virtual gamepads, and widget panels that wire the device's ports to remote ones.")
# The multipad's icon font (drawn as shapes without it) and the Wayland platform.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-font-awesome, qt6-wayland")
include(CPack)
