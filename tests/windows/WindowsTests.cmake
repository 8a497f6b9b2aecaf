# Tests of the Windows build as a package, in place of the Linux ones (which read the library with
# the build machine's nm and build a host against the installed copy).
find_program(ORVANTA_MINGW_OBJDUMP NAMES ${ORVANTA_MINGW_HOST}-objdump x86_64-w64-mingw32-objdump)
find_program(ORVANTA_MINGW_CXXFILT NAMES ${ORVANTA_MINGW_HOST}-c++filt x86_64-w64-mingw32-c++filt)
find_program(ORVANTA_BASH NAMES bash)
if(NOT ORVANTA_MINGW_OBJDUMP OR NOT ORVANTA_MINGW_CXXFILT OR NOT ORVANTA_BASH)
  message(FATAL_ERROR "The Windows package tests need bash and mingw-w64's objdump and c++filt")
endif()

add_test(NAME windows.exports
  COMMAND ${ORVANTA_BASH} ${CMAKE_CURRENT_LIST_DIR}/check-dll-exports.sh $<TARGET_FILE:orvanta>
          ${ORVANTA_MINGW_OBJDUMP} ${ORVANTA_MINGW_CXXFILT} ${CMAKE_CURRENT_LIST_DIR}/expected-exports.txt)
add_test(NAME windows.imports
  COMMAND ${ORVANTA_BASH} ${CMAKE_CURRENT_LIST_DIR}/check-dll-imports.sh $<TARGET_FILE:orvanta>
          ${ORVANTA_MINGW_OBJDUMP} KERNEL32.dll msvcrt.dll)

# The allocation failure inside the DLL, provoked by an address space of 4 GiB under requests of 8
# and 16 GiB. The test skips itself when the limit does not hold, which counts as a failure here.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  add_test(NAME windows.bad_alloc
    COMMAND ${ORVANTA_BASH} ${CMAKE_CURRENT_LIST_DIR}/run-with-address-limit.sh 4
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:orvanta_tests>
            --gtest_filter=WindowsDllBoundary.AllocationFailureInsideTheDllReachesTheHost)
  set_tests_properties(windows.bad_alloc PROPERTIES
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
    FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|\\[  FAILED  \\]")
endif()
