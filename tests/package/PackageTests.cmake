# Tests of the library as a package: what it exports, and a host built against the installed copy.
# They run only in plain builds: a sanitizer build's library needs its runtime in every host.
if(ORVANTA_SANITIZE)
  return()
endif()
# A cross-built library cannot be read with the build machine's nm nor loaded by a host built here;
# the Windows build checks its DLL's export table instead (tests/windows/).
if(CMAKE_CROSSCOMPILING)
  if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/../windows/WindowsTests.cmake)
  endif()
  return()
endif()

add_test(NAME package.exports
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-exports.sh $<TARGET_FILE:orvanta>)

# A host compiled against the 1.0 headers only (a copy in header-1.0/, not the library's include
# folder, which linking the target would bring), linked to this library and run from the build.
add_executable(orvanta_old_header_host ${CMAKE_CURRENT_LIST_DIR}/old-header-host.cpp)
target_include_directories(orvanta_old_header_host PRIVATE ${CMAKE_CURRENT_LIST_DIR}/header-1.0)
target_link_libraries(orvanta_old_header_host PRIVATE $<TARGET_LINKER_FILE:orvanta>)
set_target_properties(orvanta_old_header_host PROPERTIES BUILD_RPATH $<TARGET_FILE_DIR:orvanta>)
add_dependencies(orvanta_old_header_host orvanta)
orvanta_warnings(orvanta_old_header_host)
add_test(NAME package.old_header_host COMMAND orvanta_old_header_host)

set(ORVANTA_TEST_PREFIX ${CMAKE_BINARY_DIR}/package-test/prefix)
add_test(NAME package.install
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${ORVANTA_TEST_PREFIX})
set_tests_properties(package.install PROPERTIES FIXTURES_SETUP orvanta_installed)

add_test(NAME package.consumer
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build-consumer.sh
          ${ORVANTA_TEST_PREFIX} ${CMAKE_BINARY_DIR}/package-test/consumer ${CMAKE_CURRENT_LIST_DIR}/consumer
          ${CMAKE_CXX_COMPILER})
set_tests_properties(package.consumer PROPERTIES FIXTURES_REQUIRED orvanta_installed)

if(TARGET orvanta-solve)
  add_test(NAME package.program
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run-installed-program.sh
            ${ORVANTA_TEST_PREFIX} ${CMAKE_BINARY_DIR}/package-test/program
            ${PROJECT_SOURCE_DIR}/examples/example.LP)
  set_tests_properties(package.program PROPERTIES FIXTURES_REQUIRED orvanta_installed)
endif()
