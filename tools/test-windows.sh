#!/usr/bin/env bash
# What `make test-windows` runs: cross-builds orvanta.dll (with its import library) and the test
# program for 64-bit Windows with mingw-w64, then runs the whole suite under wine through ctest.
# The static engine comes from the cache that tools/build-coin-mingw.sh fills (built when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${ORVANTA_WINDOWS_BUILD:-build-windows}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export ORVANTA_MINGW_CACHE=${ORVANTA_MINGW_CACHE:-/var/cache/orvanta/mingw-coin}

[ -n "${ORVANTA_DEPS_READY:-}" ] || tools/install-deps.sh build test windows
ORVANTA_DEPS_READY=1 tools/build-coin-mingw.sh

# Wine's own diagnostics (fixme: lines) would bury the test output; its prefix lives outside the
# clone so that it is made once per machine, not once per build folder.
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-${HOME:-/tmp}/.wine-orvanta}
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# One persistent wine server for the whole run, and the prefix's services (services.exe,
# winedevice.exe, ...) started by wineboot before any test: a test program that started them would
# hand its stdout and stderr pipes down to them, and ctest would wait for those pipes to close
# until the services end (seen here as a hang). A server left from an earlier run may be one that
# would end with its last program, taking the services with it, so it is replaced.
# The server works in the prefix folder, so on a new machine that folder must exist before it
# starts (wineboot then fills it).
mkdir -p "$WINEPREFIX"
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -p
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT
"$WINE" wineboot --init >/dev/null 2>&1

# The toolchain counts only when the build folder is made; later runs keep the cached one.
toolchain=()
grep -qs '^CMAKE_TOOLCHAIN_FILE:' "$BUILD/CMakeCache.txt" \
  || toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake)
cmake -S . -B "$BUILD" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DORVANTA_MINGW_CACHE="$ORVANTA_MINGW_CACHE" \
  -DORVANTA_BUILD_TESTS=ON -DORVANTA_BUILD_BENCH=OFF -DORVANTA_BUILD_APP=ON
cmake --build "$BUILD" -j"$JOBS"
# A test that fails under wine is run once more: wine now and then ends a test program at its
# start, before it prints anything (seen once in 0.01 s). The native suites run every test once.
cd "$BUILD" && ctest --output-on-failure -j"$JOBS" --timeout 600 --repeat until-pass:2
