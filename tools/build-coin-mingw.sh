#!/usr/bin/env bash
# Builds the solver engine (COIN-OR CoinUtils, Osi, Clp, Cgl, Cbc) and GoogleTest as static libraries
# for x86_64-w64-mingw32, from Debian's own source packages, into a cache folder outside the clone:
#   ${ORVANTA_MINGW_CACHE:-/var/cache/orvanta/mingw-coin}/{include,lib,lib/pkgconfig}
# A complete cache (marked by its .complete file) is reused as it is; delete the folder to rebuild.
# Usage: tools/build-coin-mingw.sh            (needs root or sudo for apt-get the first time)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PREFIX=${ORVANTA_MINGW_CACHE:-/var/cache/orvanta/mingw-coin}
case $PREFIX in /*) ;; *) PREFIX=$PWD/$PREFIX ;; esac
HOST=x86_64-w64-mingw32
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
STAMP=$PREFIX/.complete
# In dependency order: each one is configured against the ones before it.
SOURCES=(coinutils coinor-osi clp coinor-cgl coinor-cbc)

if [ -f "$STAMP" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  SUDO=(no_root)
fi
no_root() { echo "build-coin-mingw: adding a deb-src entry needs root: $*" >&2; return 1; }

say() { echo "build-coin-mingw: $*"; }

# apt-get source needs deb-src entries; derive them from the Debian deb entries that apt already uses.
ensure_deb_src() {
  if apt-cache showsrc coinutils 2>/dev/null | grep -q '^Package: coinutils'; then
    return
  fi
  local list=/etc/apt/sources.list.d/orvanta-deb-src.sources
  say "adding deb-src entries in $list"
  local text=""
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # deb822 stanzas: keep the Debian ones, with "deb-src" as their type.
    text+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ {
                   gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f")
    text+=$'\n'
  done
  if [ -f /etc/apt/sources.list ]; then
    # One-line entries become deb822 stanzas too, so one file holds them all.
    text+=$(awk '$1 == "deb" && /debian/ {
                   i = 2; opts = "";
                   if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
                   signed = ""; if (match(opts, /signed-by=[^] ]*/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
                   comps = ""; for (k = i + 2; k <= NF; k++) comps = comps (comps == "" ? "" : " ") $k
                   printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", $i, $(i + 1), comps
                   if (signed != "") printf "Signed-By: %s\n", signed
                   printf "\n" }' /etc/apt/sources.list)
  fi
  if ! grep -q 'Types: deb-src' <<<"$text"; then
    echo "build-coin-mingw: no Debian deb entry found to derive a deb-src entry from" >&2
    exit 1
  fi
  printf '%s\n' "$text" | "${SUDO[@]}" tee "$list" >/dev/null
  "${SUDO[@]}" apt-get update -qq
}

# One build at a time per cache; a second caller waits and then finds the cache complete.
mkdir -p "$(dirname "$PREFIX")"
exec 9>"$PREFIX.lock"
flock 9
if [ -f "$STAMP" ]; then
  exit 0
fi

# A cache without its stamp is what an interrupted build left: start it afresh, but only remove a
# folder that this script made.
if [ -e "$PREFIX" ]; then
  if [ -f "$PREFIX/.orvanta-mingw-cache" ]; then
    rm -rf "$PREFIX"
  elif [ -n "$(ls -A "$PREFIX")" ]; then
    echo "build-coin-mingw: $PREFIX exists and was not made by this script; choose ORVANTA_MINGW_CACHE" >&2
    exit 1
  fi
fi
mkdir -p "$PREFIX"
touch "$PREFIX/.orvanta-mingw-cache"

"$ROOT/tools/install-deps.sh" build test windows
for tool in "$HOST-gcc-posix" "$HOST-g++-posix" make pkg-config cmake; do
  command -v "$tool" >/dev/null || { echo "build-coin-mingw: $tool is missing" >&2; exit 1; }
done
ensure_deb_src

WORK=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-mingw-coin.XXXXXX")
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$WORK"; else echo "build-coin-mingw: failed; sources and logs kept in $WORK" >&2; fi' EXIT
# apt's download user must be able to write the sources there.
chmod 755 "$WORK"
cd "$WORK"
say "fetching ${SOURCES[*]}"
apt-get source -qq "${SOURCES[@]}" >source.log 2>&1 || { cat source.log >&2; exit 1; }

# The engine's pkg-config files for this host live in the cache only; the build machine's own COIN
# .pc files (for Linux) must never be seen.
export PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig
export PKG_CONFIG_PATH=
export CC=$HOST-gcc-posix CXX=$HOST-g++-posix

for src in "${SOURCES[@]}"; do
  dir=$(find . -maxdepth 1 -type d -name "$src-[0-9]*" | head -n 1)
  [ -n "$dir" ] || { echo "build-coin-mingw: no source folder for $src" >&2; exit 1; }
  say "building ${dir#./}"
  (
    cd "$dir"
    mkdir -p build-mingw
    cd build-mingw
    ../configure --prefix="$PREFIX" --host="$HOST" --disable-shared --enable-static \
      --without-lapack --without-blas --without-glpk --disable-zlib --disable-bzlib \
      F77=unavailable CXXFLAGS="-O2" CFLAGS="-O2" >configure.log 2>&1 \
      || { tail -n 40 configure.log >&2; find . -name config.log -exec tail -n 60 {} \; >&2; exit 1; }
    make -j"$JOBS" >make.log 2>&1 || { tail -n 60 make.log >&2; exit 1; }
    make install >install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }
  )
done

# GoogleTest from Debian's googletest package (its sources in /usr/src/googletest), built with the
# same toolchain so the Windows test program links against it.
GTEST_SRC=/usr/src/googletest
[ -f "$GTEST_SRC/CMakeLists.txt" ] || { echo "build-coin-mingw: $GTEST_SRC is missing (googletest)" >&2; exit 1; }
say "building googletest"
cmake -S "$GTEST_SRC" -B gtest-build \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DORVANTA_MINGW_CACHE="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >gtest.log 2>&1 || { tail -n 40 gtest.log >&2; exit 1; }
cmake --build gtest-build -j"$JOBS" >>gtest.log 2>&1 || { tail -n 40 gtest.log >&2; exit 1; }
cmake --install gtest-build >>gtest.log 2>&1 || { tail -n 40 gtest.log >&2; exit 1; }

# Which sources the cache was built from.
for src in "${SOURCES[@]}"; do
  find . -maxdepth 1 -name "${src}_*.dsc" -printf '%f\n'
done >"$STAMP"
echo "googletest $(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)" >>"$STAMP"
say "done: $PREFIX"
