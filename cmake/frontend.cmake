# The front end's static checks: ESLint and the type check (vue-tsc over the JSDoc types
# of the .js and .vue sources). Included from e2e.cmake, which finds node and npm.
if(EXISTS ${CMAKE_SOURCE_DIR}/frontend/package.json)
  add_test(NAME frontend_eslint COMMAND ${NPM_EXECUTABLE} --prefix ${CMAKE_SOURCE_DIR}/frontend run --silent lint)
  add_test(NAME frontend_types COMMAND ${NPM_EXECUTABLE} --prefix ${CMAKE_SOURCE_DIR}/frontend run --silent typecheck)
  set_tests_properties(frontend_eslint frontend_types PROPERTIES TIMEOUT 300)
endif()

# The front end's page registry names the back end's pages, no more and no fewer.
add_executable(hollenby_page_keys tests/tools/page_keys.cpp)
target_compile_options(hollenby_page_keys PRIVATE ${HOLLENBY_WARNINGS})
target_link_libraries(hollenby_page_keys PRIVATE hollenby_core nlohmann_json::nlohmann_json)
add_test(NAME frontend_page_registry COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/frontend/page_registry.test.mjs)
set_tests_properties(frontend_page_registry PROPERTIES
  TIMEOUT 60
  ENVIRONMENT "HOLLENBY_PAGE_KEYS=$<TARGET_FILE:hollenby_page_keys>")

# The front end's api modules (frontend/src/api) are written from the operation table by
# hollenby_api_modules; `make api` rewrites them, and this test fails when the checked-in
# ones differ from what the table gives.
add_executable(hollenby_api_modules tests/tools/api_modules.cpp)
target_compile_options(hollenby_api_modules PRIVATE ${HOLLENBY_WARNINGS})
target_link_libraries(hollenby_api_modules PRIVATE hollenby_app)
add_test(NAME frontend_api_modules COMMAND ${CMAKE_COMMAND}
         -DGENERATOR=$<TARGET_FILE:hollenby_api_modules>
         -DOUT=${CMAKE_BINARY_DIR}/api_modules_check
         -DKEPT=${CMAKE_SOURCE_DIR}/frontend/src/api
         -P ${CMAKE_SOURCE_DIR}/cmake/check_api_modules.cmake)
set_tests_properties(frontend_api_modules PROPERTIES TIMEOUT 60)
