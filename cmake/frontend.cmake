# The front end's static checks: ESLint and the type check (vue-tsc over the JSDoc types
# of the .js and .vue sources). Included from e2e.cmake, which finds node and npm.
if(EXISTS ${CMAKE_SOURCE_DIR}/frontend/package.json)
  add_test(NAME frontend_eslint COMMAND ${NPM_EXECUTABLE} --prefix ${CMAKE_SOURCE_DIR}/frontend run --silent lint)
  add_test(NAME frontend_types COMMAND ${NPM_EXECUTABLE} --prefix ${CMAKE_SOURCE_DIR}/frontend run --silent typecheck)
  set_tests_properties(frontend_eslint frontend_types PROPERTIES TIMEOUT 300)
endif()

# The front end's role page and write tables equal the back end's.
add_executable(hollenby_access_tables tests/tools/access_tables.cpp)
target_compile_options(hollenby_access_tables PRIVATE ${HOLLENBY_WARNINGS})
target_link_libraries(hollenby_access_tables PRIVATE hollenby_core nlohmann_json::nlohmann_json)
add_test(NAME frontend_role_tables COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/frontend/role_tables.test.mjs)
set_tests_properties(frontend_role_tables PROPERTIES
  TIMEOUT 60
  ENVIRONMENT "HOLLENBY_ACCESS_TABLES=$<TARGET_FILE:hollenby_access_tables>")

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
