# Tests of the Windows build as a package, in place of the Linux ones (which read the library with
# the build machine's nm and build a host against the installed copy).
find_program(ORVANTA_MINGW_OBJDUMP NAMES ${ORVANTA_MINGW_HOST}-objdump x86_64-w64-mingw32-objdump REQUIRED)
find_program(ORVANTA_MINGW_CXXFILT NAMES ${ORVANTA_MINGW_HOST}-c++filt x86_64-w64-mingw32-c++filt REQUIRED)
find_program(ORVANTA_BASH NAMES bash REQUIRED)

add_test(NAME windows.exports
  COMMAND ${ORVANTA_BASH} ${CMAKE_CURRENT_LIST_DIR}/check-dll-exports.sh $<TARGET_FILE:orvanta>
          ${ORVANTA_MINGW_OBJDUMP} ${ORVANTA_MINGW_CXXFILT} ${CMAKE_CURRENT_LIST_DIR}/expected-exports.txt)
