# Cross-build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix), run under wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The solver engine and GoogleTest for this host come from the cache that tools/build-coin-mingw.sh
# fills: ORVANTA_MINGW_CACHE (environment or -D), by default /var/cache/orvanta/mingw-coin.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVANTA_MINGW_HOST x86_64-w64-mingw32)
# The posix thread model: its libstdc++ has std::thread and std::mutex, which the win32 one lacks.
set(CMAKE_C_COMPILER ${ORVANTA_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANTA_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANTA_MINGW_HOST}-windres)

if(NOT ORVANTA_MINGW_CACHE)
  if(DEFINED ENV{ORVANTA_MINGW_CACHE} AND NOT "$ENV{ORVANTA_MINGW_CACHE}" STREQUAL "")
    set(ORVANTA_MINGW_CACHE "$ENV{ORVANTA_MINGW_CACHE}")
  else()
    set(ORVANTA_MINGW_CACHE /var/cache/orvanta/mingw-coin)
  endif()
endif()
set(ORVANTA_MINGW_CACHE "${ORVANTA_MINGW_CACHE}" CACHE PATH "Static COIN-OR and GoogleTest built for mingw")

# Libraries, headers and packages come only from the mingw sysroot and the cache, never from the
# build machine's /usr; programs (pkg-config, bash) come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ORVANTA_MINGW_HOST} ${ORVANTA_MINGW_CACHE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC runtime (libgcc, libstdc++, winpthread) is linked statically into every module, so
# orvanta.dll and the programs need no DLL beyond those of Windows itself.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the Windows programs under wine: wine64 from PATH, else Debian's /usr/lib/wine/wine64.
find_program(ORVANTA_WINE64 NAMES wine64 PATHS /usr/lib/wine)
if(ORVANTA_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANTA_WINE64})
endif()
