# Test suites beyond the GoogleTest core: the shells' own unit tests, the front end's
# Vitest suite, the serve-mode and UI suites (Playwright + Chromium from PATH) and the
# window smoke test (WebKitWebDriver under an Xvfb the test starts itself).
file(GLOB SHELL_TEST_SOURCES CONFIGURE_DEPENDS tests/shell/*.cpp)
add_executable(hollenby_shell_tests ${SHELL_TEST_SOURCES})
target_compile_options(hollenby_shell_tests PRIVATE ${HOLLENBY_WARNINGS})
target_link_libraries(hollenby_shell_tests PRIVATE hollenby_shell GTest::gtest GTest::gtest_main)
gtest_discover_tests(hollenby_shell_tests DISCOVERY_TIMEOUT 60)

find_program(NODE_EXECUTABLE node REQUIRED)
find_program(NPM_EXECUTABLE npm REQUIRED)

if(EXISTS ${CMAKE_SOURCE_DIR}/frontend/package.json)
  add_test(NAME frontend_vitest COMMAND ${NPM_EXECUTABLE} --prefix ${CMAKE_SOURCE_DIR}/frontend test --silent)
  set_tests_properties(frontend_vitest PROPERTIES TIMEOUT 300)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/frontend.cmake)

# One CTest entry per suite file, so they run in parallel; each starts its own
# `hollenby --serve --port 0` (or window) on a fresh data folder.
file(GLOB HOLLENBY_NODE_SUITES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/e2e/*.test.mjs ${CMAKE_SOURCE_DIR}/tests/smoke/*.test.mjs)
foreach(suite ${HOLLENBY_NODE_SUITES})
  get_filename_component(folder ${suite} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  get_filename_component(name ${suite} NAME_WE)
  add_test(NAME ${folder}_${name} COMMAND ${NODE_EXECUTABLE} --test ${suite})
  set_tests_properties(${folder}_${name} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "HOLLENBY_BIN=$<TARGET_FILE:hollenby>;HOLLENBY_SMOKE_OUT=${CMAKE_BINARY_DIR}")
endforeach()
