# The Debian package (make package, or cpack in the build folder) and the test that checks it.
include(GNUInstallDirs)
install(TARGETS hollenby RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/hollenby.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/hollenby.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hollenby)
set(CPACK_PACKAGE_VENDOR "岑禾软件")
set(CPACK_PACKAGE_CONTACT "岑禾软件")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "筑邻 Hollenby ${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Houses, owners, property fees with receipts, arrears, parking, \
repair work orders, visitors, a ledger and reports for the office of one residential \
community. Runs offline on one PC, with all data in one SQLite file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
# The debug information is most of the binary's size; the package ships without it.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Library dependencies come from dpkg-shlibdeps (package dpkg-dev), with the versions of the
# libraries built against; the Chinese font is needed by the page but no library names it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
include(CPack)

# The package test builds the package itself (a fixture), so `make test` checks what
# `make package` ships.
find_program(NODE_EXECUTABLE node REQUIRED)
add_test(NAME package_build COMMAND ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake)
set_tests_properties(package_build PROPERTIES FIXTURES_SETUP hollenby_deb TIMEOUT 120)
add_test(NAME package_deb COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/package/package.test.mjs)
set_tests_properties(package_deb PROPERTIES
  FIXTURES_REQUIRED hollenby_deb
  TIMEOUT 120
  ENVIRONMENT "HOLLENBY_PACKAGE_DIR=${CPACK_PACKAGE_DIRECTORY};HOLLENBY_VERSION=${PROJECT_VERSION}")
