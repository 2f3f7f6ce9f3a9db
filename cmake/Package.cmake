# `cpack -G DEB` makes a Debian package of what `cmake --install` puts in place; its summary is
# the project's description.
set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmo developers")
set(CPACK_PACKAGE_CONTACT "The Velmo developers <maintainers@velmo.org>")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmo is a small web browser: one window with back, forward and reload pictures, an address box, a zoom slider and a camera that saves the page as a picture, over the system's WebKitGTK engine.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY velmo)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMO_HOME_PAGE}")
# The libraries the executable links come from dpkg-shlibdeps (libgtk-4-1,
# libwebkitgtk-6.0-4, ...); the icons go into a theme another package owns.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme")
# Web media: H.264 and AAC (libav), WebM and the usual containers (good), and what the engine's
# players use beside them (bad, gl).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-libav, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-gl")

include(CPack)
