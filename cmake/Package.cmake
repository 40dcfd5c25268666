# The Debian package: the program with its runtime tree in /usr/lib/boxpilot, the commands in
# /usr/bin, the desktop entry and the icon. Built by scripts/package (configured with the /usr
# prefix, so that the desktop entry's Exec line and the command links point where dpkg puts them).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME boxpilot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "BoxPilot developers")
set(CPACK_PACKAGE_CONTACT "BoxPilot developers <boxpilot@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for industrial sensor adapters")
set(CPACK_PACKAGE_DESCRIPTION
    "Watches a sensor adapter's live values, records them, edits, saves and writes its\n\
configuration, calibrates its sensors, keeps its maintenance counters, moves configuration,\n\
calibration and project files, reads and writes TEDS sensor chips and updates the firmware.\n\
Comes with boxpilot-sim, a simulated adapter on a virtual serial port, and boxpilotctl.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Shared libraries found by dpkg-shlibdeps; the rest is what the program runs or shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation, xdg-utils, dfu-util")
set(CPACK_STRIP_FILES ON)
include(CPack)
