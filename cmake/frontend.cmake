# The front end's static checks: ESLint and the type check (vue-tsc over the JSDoc types
# of the .js and .vue sources). Included from e2e.cmake, which finds node and npm.
if(EXISTS ${CMAKE_SOURCE_DIR}/frontend/package.json)
  add_test(NAME frontend_eslint COMMAND ${NPM_EXECUTABLE} --prefix ${CMAKE_SOURCE_DIR}/frontend run --silent lint)
  add_test(NAME frontend_types COMMAND ${NPM_EXECUTABLE} --prefix ${CMAKE_SOURCE_DIR}/frontend run --silent typecheck)
  set_tests_properties(frontend_eslint frontend_types PROPERTIES TIMEOUT 300)
endif()
