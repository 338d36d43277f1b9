# The Debian package (cpack -G DEB in the build folder, or scripts/package.sh): installs into
# /usr; its run-time dependencies are computed from the programs, the local directory's
# programs are recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <velmora@talvex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "address book of a desktop video telephone")
set(CPACK_PACKAGE_DESCRIPTION [=[Velmora is the address book of the Talvex desktop video telephone: a
personal address book with find-as-you-type, ULS directory search over
LDAP, vCard import and the call log, with a demo host that places the
calls.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Velmora developers <velmora@talvex.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://talvex.example/velmora)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "slapd, ldap-utils, openssl")

# Debian's documentation of a package: the copyright file and the compressed changelog.
set(doc ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/changelog ${PROJECT_BINARY_DIR}/package/changelog
  @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/package/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog)
add_custom_target(velmora_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/copyright DESTINATION ${doc})
install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz DESTINATION ${doc})

include(CPack)
