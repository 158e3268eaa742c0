# The Debian package, built by CPack from the install rules:
#   cpack -G DEB --config <build>/CPackConfig.cmake   (scripts/package.sh)
# The program folder goes to /usr/lib/corvane-ebook-package; the "desktop"
# component adds the commands, menu entries, icons, metainfo and manual pages
# under /usr, the "debian" component the copyright file and changelog.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane-ebook-package)
set(CPACK_PACKAGE_VENDOR Corvane)
# The vendor's site, support address and the Debian revision: desktop/
# reads them from shared/ProductAddresses.h and desktop/debian/changelog.
set(CPACK_PACKAGE_CONTACT "Corvane support <${CORVANE_VENDOR_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CORVANE_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "eBook package browser and sales-page generator")
# The summary above is the Description's first line; this text follows it.
file(READ ${CMAKE_SOURCE_DIR}/desktop/debian/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CORVANE_VENDOR_SITE}/)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Outside links and opening an eBook go through xdg-open; the update check
# is https, which needs the system's trust store; on a Wayland desktop the
# windows need Qt's Wayland platform (without it they open through XWayland).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ca-certificates, qt6-wayland")
# The icons go into the hicolor theme, which that package sets up; the
# package search reads the eBooks' text with pdftotext, a program of its own.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hicolor-icon-theme, poppler-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Files with absolute destinations (/usr/...) land under the staging root only
# when CPack installs with DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CORVANE_PACKAGE_PREFIX})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CORVANE_PACKAGE_PREFIX})

# Everything the install rules give, plus the desktop files and the
# package's own documentation, in one package.
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
list(APPEND CPACK_COMPONENTS_ALL desktop debian)
list(REMOVE_DUPLICATES CPACK_COMPONENTS_ALL)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

# Run-time dependencies computed by dpkg-shlibdeps from the programs' ELF files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_CORVANE_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStrip.cmake)

# Keeps /opt through the upgrade from a release that owned it.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/desktop/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The finished .deb is made again by dpkg-deb: the true Installed-Size, one
# file time (the changelog's date, as dpkg-buildpackage takes it, unless
# SOURCE_DATE_EPOCH is set), xz data (cmake/PackageFinish.cmake).
find_program(CORVANE_DPKG_PARSECHANGELOG dpkg-parsechangelog REQUIRED)
execute_process(COMMAND ${CORVANE_DPKG_PARSECHANGELOG} -l ${CMAKE_SOURCE_DIR}/desktop/debian/changelog -S Timestamp
  OUTPUT_VARIABLE CPACK_CORVANE_SOURCE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageFinish.cmake)

include(CPack)
