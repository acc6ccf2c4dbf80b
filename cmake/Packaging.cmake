# The Linux install and its Debian package:
#   cmake --install build [--prefix <folder>]   the executable in bin, its desktop
#                                                entry and its icon in share
#   cpack --config build/CPackConfig.cmake       a .deb of the same files
# Only the tool is installed; the test plugins, tests and tools stay in the
# build folder. The Windows form is packed as a zip by scripts/build-windows.

if (NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
endif()

include (GNUInstallDirs)

set (THUMBGEN_PACKAGE_NAME "favorite-thumbnail-generator")

configure_file ("${PROJECT_SOURCE_DIR}/src/resources/${THUMBGEN_PACKAGE_NAME}.desktop.in"
                "${PROJECT_BINARY_DIR}/${THUMBGEN_PACKAGE_NAME}.desktop" @ONLY)

install (TARGETS FavoriteThumbnailGenerator RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install (FILES "${PROJECT_BINARY_DIR}/${THUMBGEN_PACKAGE_NAME}.desktop"
         DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
# The logo is not square, so it goes where icons of any size may lie.
install (FILES "${PROJECT_SOURCE_DIR}/src/resources/kivrel-logo.png"
         DESTINATION "${CMAKE_INSTALL_DATADIR}/pixmaps"
         RENAME "${THUMBGEN_PACKAGE_NAME}.png")

set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME "${THUMBGEN_PACKAGE_NAME}")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "${THUMBGEN_PRODUCT_NAME}: thumbnails of the host's favourite presets")
set (CPACK_PACKAGE_INSTALL_DIRECTORY "${THUMBGEN_PACKAGE_NAME}")
set (CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set (CPACK_DEBIAN_PACKAGE_MAINTAINER "Kivrel tools team")
set (CPACK_DEBIAN_PACKAGE_SECTION "sound")
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the executable links (X11, FreeType, ALSA, the codecs...) become
# the package's dependencies (dpkg-shlibdeps).
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens these X11 libraries itself when it starts, so dpkg-shlibdeps cannot
# see them; without a font the window's texts stay empty.
set (CPACK_DEBIAN_PACKAGE_DEPENDS "libxext6, libxinerama1, libxrandr2, libxrender1, libxcursor1")
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set (CPACK_OUTPUT_FILE_PREFIX "${PROJECT_BINARY_DIR}/packages")
include (CPack)
