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
# Outside links and opening an eBook go through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
# The icons go into the hicolor theme, which that package sets up.
set(CPACK_DEBIAN_PACKAGE_DEPENDS hicolor-icon-theme)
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

include(CPack)
