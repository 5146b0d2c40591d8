# Install rules and the Debian package (scripts/package builds it with CPack).
# The package puts the programs into /usr/bin, the menu entry and the icons
# into /usr/share; the program then keeps its files in the per-user data
# folder (~/.local/share/ZarnikLinux), never beside itself.
include(GNUInstallDirs)

set(_zl_programs zarniklinux zarnik-sim)
if(TARGET zarnik-cli)
  list(APPEND _zl_programs zarnik-cli)
endif()
install(TARGETS ${_zl_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The measurement plot's library, loaded by the program when the plot is first
# shown (it looks in ../lib/zarniklinux beside its own folder).
install(TARGETS zl_pixplot LIBRARY DESTINATION lib/zarniklinux)

set(_zl_icons ${CMAKE_SOURCE_DIR}/src/resources/icons)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zarniklinux.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_zl_icons}/zarniklinux.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(_s 48 64 128 256)
  install(FILES ${_zl_icons}/zarniklinux-${_s}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_s}x${_s}/apps
          RENAME zarniklinux.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zarniklinux)

set(ZL_PACKAGE_MAINTAINER "ZarnikLinux developers <zarniklinux@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarniklinux)
set(CPACK_PACKAGE_VENDOR "ZarnikLinux")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ZL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service program for ZOD Zarnik emergency-automation units")
# The long description; CPack puts the summary above it.
set(CPACK_PACKAGE_DESCRIPTION
    "ZarnikLinux connects to one ZOD Zarnik transmitter or receiver over a serial
line, a USB serial adapter or Ethernet, shows its live state, reads and
writes its parameters, reads its journals and measurements, sets its clock,
runs its test and calibration procedures and keeps an archive of everything
read. zarnik-sim, a simulated unit, is included for training and checks.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries (Qt, libzip, ...) are found by dpkg-shlibdeps; the
# Russian texts of Qt's own dialogs come from the translations package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme")
include(CPack)
