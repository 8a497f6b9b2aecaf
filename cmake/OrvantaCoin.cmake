# COIN-OR CLP (continuous) and CBC (integer), found through pkg-config: cbc.pc pulls in the whole
# chain (Cgl, OsiClp, Clp, CoinUtils). Exposed as the target Orvanta::coin.
find_package(PkgConfig REQUIRED)
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # Windows cross-build (cmake/mingw-w64.cmake): the static engine that tools/build-coin-mingw.sh
  # built into its cache, linked whole into orvanta.dll so that one DLL ships. Only the cache's .pc
  # files may be seen (the build machine's are for Linux); the static flags carry the whole chain.
  if(NOT ORVANTA_MINGW_CACHE)
    set(ORVANTA_MINGW_CACHE /var/cache/orvanta/mingw-coin)
  endif()
  set(ENV{PKG_CONFIG_LIBDIR} "${ORVANTA_MINGW_CACHE}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  pkg_check_modules(ORVANTA_COIN REQUIRED cbc osi-clp clp coinutils)
  # The cache's libraries by their files, not as -l flags: a cache built afresh (say, one whose CBC
  # now has its threads) then relinks what a build folder made before.
  set(ORVANTA_COIN_LINK "")
  foreach(flag IN LISTS ORVANTA_COIN_STATIC_LDFLAGS)
    set(file "")
    if(flag MATCHES "^-l(.+)$")
      set(name "lib${CMAKE_MATCH_1}.a")
      foreach(dir IN LISTS ORVANTA_COIN_STATIC_LIBRARY_DIRS)
        if(NOT file AND EXISTS "${dir}/${name}")
          set(file "${dir}/${name}")
        endif()
      endforeach()
    endif()
    if(file)
      list(APPEND ORVANTA_COIN_LINK "${file}")
    else()
      list(APPEND ORVANTA_COIN_LINK "${flag}")
    endif()
  endforeach()
  add_library(Orvanta::coin INTERFACE IMPORTED)
  set_target_properties(Orvanta::coin PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ORVANTA_COIN_STATIC_INCLUDE_DIRS}"
    INTERFACE_COMPILE_OPTIONS "${ORVANTA_COIN_STATIC_CFLAGS_OTHER}"
    INTERFACE_LINK_LIBRARIES "${ORVANTA_COIN_LINK}")
else()
pkg_check_modules(ORVANTA_COIN REQUIRED IMPORTED_TARGET cbc osi-clp clp coinutils)
add_library(Orvanta::coin INTERFACE IMPORTED)
set_target_properties(Orvanta::coin PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::ORVANTA_COIN)
endif()
