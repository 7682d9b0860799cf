# The Debian package of what the install rules of the root CMakeLists.txt
# put in place: `cpack -G DEB` in a build tree (`cpack --preset app` in the
# app preset's) writes datalogger-config_<version>_<arch>.deb there. cpack
# installs under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME datalogger-config)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed 1ae3716a maintainers <maintainers@users.noreply.c-seed-1ae3716a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration tool for three-channel USB data loggers")
set(CPACK_PACKAGE_DESCRIPTION
"A desktop tool that finds a three-channel USB data logger (temperature,
humidity, and illuminance, noise or wind speed) as a USB HID device, shows
its firmware version and settings in one form, checks every field, writes
the configuration back and reads the logger again to say whether it holds
what was written. A logger with older firmware of its family is upgraded
first, from the manufacturer's firmware images.

datalogger-cli writes the same configuration from a settings profile
without a window, to one logger or to every logger attached.

The package's udev rule gives the logged-in user the logger's hidraw node,
so neither program needs administrator rights.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its platform plugins at run time, out of dpkg-shlibdeps' sight;
# qt6-base brings X11's (xcb), and a Wayland desktop's needs a package of its
# own. What dpkg-shlibdeps finds is appended to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/require_shlibdeps.cmake)
# The window's Chinese texts need a CJK font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
