# The Debian package, built by CPack from the install rules:
#   cpack -G DEB --config <build>/CPackConfig.cmake   (scripts/package.sh)
# The program folder goes to /opt/corvane-ebook-package; the "desktop"
# component adds the commands, menu entries, icons and metainfo under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane-ebook-package)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_CONTACT "Corvane support <support@corvane-ebooks.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "eBook package browser and sales-page generator")
# The summary above is the Description's first line; this text follows it.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The Corvane eBook Package: packview shows the package's pages, eBooks and\n"
  "programs, and pagewright writes a personalised sales page for resellers.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.corvane-ebooks.example/)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# Files with absolute destinations (/usr/...) land under the staging root only
# when CPack installs with DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CORVANE_PACKAGE_PREFIX})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CORVANE_PACKAGE_PREFIX})

# Everything the install rules give, plus the desktop component, in one package.
get_cmake_property(CPACK_COMPONENTS_ALL COMPONENTS)
list(APPEND CPACK_COMPONENTS_ALL desktop)
list(REMOVE_DUPLICATES CPACK_COMPONENTS_ALL)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

# Run-time dependencies computed by dpkg-shlibdeps from the programs' ELF files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

include(CPack)
