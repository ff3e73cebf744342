# The layout checks in `make test`: clang-format over the C++ sources and Prettier over the
# front end and the browser suites. `make format` rewrites both.
find_program(CLANG_FORMAT_EXECUTABLE clang-format REQUIRED)
file(GLOB_RECURSE HOLLENBY_FORMAT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
  ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
  ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h)
add_test(NAME format_cpp COMMAND ${CLANG_FORMAT_EXECUTABLE} --dry-run -Werror ${HOLLENBY_FORMAT_SOURCES})
add_test(NAME format_frontend COMMAND ${NPM_EXECUTABLE} --prefix ${CMAKE_SOURCE_DIR}/frontend run --silent format:check)
set_tests_properties(format_cpp format_frontend PROPERTIES TIMEOUT 120)
