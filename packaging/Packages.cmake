# The Debian packages, built by CPack's DEB generator from the install rules' components.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_PACKAGE_VENDOR "The checkers developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME checkers)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates")
set(CPACK_COMPONENT_GAME_DESCRIPTION
  "board game of draughts under Brazilian and English rules\n\
Checkers (draughts) on an 8x8 board against the computer at three levels or\n\
online against other players, with its own backend built in.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME checkers-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
# ca-certificates: the sign-in providers' keys come over HTTPS.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, ca-certificates")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
  "backend server of the checkers game\n\
Accounts, storage objects, scores and match history, change streams,\n\
matchmaking and the referee of online checkers matches, run as a systemd\n\
service with its own user and its database under /var/lib/checkers-server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm
  ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
