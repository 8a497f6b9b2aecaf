#!/usr/bin/env bash
# Builds the solver engine (COIN-OR CoinUtils, Osi, Clp, Cgl, Cbc) and GoogleTest as static libraries
# for x86_64-w64-mingw32, from Debian's own source packages, into a cache folder outside the clone:
#   ${ORVANTA_MINGW_CACHE:-/var/cache/orvanta/mingw-coin}/{include,lib,lib/pkgconfig}
# A complete cache (marked by its .complete file, whose first line names the kind of cache) is
# reused as it is; a cache of another kind is built afresh; delete the folder to rebuild.
# Usage: tools/build-coin-mingw.sh   (the Debian packages it needs must be installable: root or sudo)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PREFIX=${ORVANTA_MINGW_CACHE:-/var/cache/orvanta/mingw-coin}
case $PREFIX in /*) ;; *) PREFIX=$PWD/$PREFIX ;; esac
HOST=x86_64-w64-mingw32
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
STAMP=$PREFIX/.complete
# The first line of the stamp: a cache whose stamp starts otherwise was built another way (before
# CBC had its threads here) and is built afresh. Change it whenever the way of building changes.
KIND="orvanta-mingw-coin 2: cbc-parallel, winpthreads"
# In dependency order: each one is configured against the ones before it.
SOURCES=(coinutils coinor-osi clp coinor-cgl coinor-cbc)
# Configure options of one source beyond the common ones. CBC with its threads, as Debian builds
# it: on pthreads, which the posix toolchain's winpthreads provides (linked statically later).
declare -A EXTRA_OPTIONS=([coinor-cbc]="--enable-cbc-parallel")

complete() { [ -f "$STAMP" ] && [ "$(head -n 1 "$STAMP")" = "$KIND" ]; }

if complete; then
  exit 0
fi

say() { echo "build-coin-mingw: $*"; }

# apt-get source needs deb-src entries. They go into an apt setup of this script's own beside the
# cache (source list, package lists, apt cache), derived from the Debian deb entries the system uses;
# the system's apt sources and lists are only read, never changed.
APT_DIR=$PREFIX-apt
APT_OPTS=(-o "Dir::Etc::SourceList=$APT_DIR/sources.list" -o "Dir::Etc::SourceParts=$APT_DIR/sources.list.d"
          -o "Dir::State::Lists=$APT_DIR/lists" -o "Dir::Cache=$APT_DIR/cache")
private_deb_src() {
  mkdir -p "$APT_DIR/sources.list.d" "$APT_DIR/lists/partial" "$APT_DIR/cache"
  # apt downloads as its own user where it has one.
  if id _apt >/dev/null 2>&1; then chown _apt "$APT_DIR/lists/partial"; fi
  : >"$APT_DIR/sources.list"
  local text="" f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # deb822 stanzas: keep the Debian ones, with "deb-src" as their type.
    text+=$(awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ {
                   gsub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f")
    text+=$'\n'
  done
  if [ -f /etc/apt/sources.list ]; then
    # One-line entries keep their form, as deb-src.
    awk '$1 == "deb" && /debian/ { $1 = "deb-src"; print }' /etc/apt/sources.list >"$APT_DIR/sources.list"
  fi
  printf '%s\n' "$text" >"$APT_DIR/sources.list.d/debian-src.sources"
  if ! grep -q 'Types: deb-src' "$APT_DIR/sources.list.d/debian-src.sources" \
     && ! grep -q '^deb-src' "$APT_DIR/sources.list"; then
    echo "build-coin-mingw: no Debian deb entry found to derive a deb-src entry from" >&2
    exit 1
  fi
  say "reading the Debian source index into $APT_DIR"
  apt-get "${APT_OPTS[@]}" update -qq
}

# One build at a time per cache; a second caller waits and then finds the cache complete.
mkdir -p "$(dirname "$PREFIX")"
exec 9>"$PREFIX.lock"
flock 9
if complete; then
  exit 0
fi

# A cache without its stamp is what an interrupted build left, one with a stamp of another kind is
# stale: start it afresh, but only remove a folder that this script made.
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

[ -n "${ORVANTA_DEPS_READY:-}" ] || "$ROOT/tools/install-deps.sh" build test windows
for tool in "$HOST-gcc-posix" "$HOST-g++-posix" make pkg-config cmake; do
  command -v "$tool" >/dev/null || { echo "build-coin-mingw: $tool is missing" >&2; exit 1; }
done
private_deb_src

WORK=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-mingw-coin.XXXXXX")
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$WORK"; else echo "build-coin-mingw: failed; sources and logs kept in $WORK" >&2; fi' EXIT
# apt's download user must be able to write the sources there.
chmod 755 "$WORK"
cd "$WORK"
say "fetching ${SOURCES[*]}"
apt-get "${APT_OPTS[@]}" source -qq "${SOURCES[@]}" >source.log 2>&1 || { cat source.log >&2; exit 1; }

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
    # shellcheck disable=SC2086 # the extra options are words
    ../configure --prefix="$PREFIX" --host="$HOST" --disable-shared --enable-static \
      ${EXTRA_OPTIONS[$src]:-} --without-lapack --without-blas --without-glpk --disable-zlib \
      --disable-bzlib \
      F77=unavailable CXXFLAGS="-O2" CFLAGS="-O2" >configure.log 2>&1 \
      || { tail -n 40 configure.log >&2; find . -name config.log -exec tail -n 60 {} \; >&2; exit 1; }
    make -j"$JOBS" >make.log 2>&1 || { tail -n 60 make.log >&2; exit 1; }
    make install >install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }
  )
done

# Only a CBC configured with its threads makes a cache of this kind.
cbc_config=$(find . -path './coinor-cbc-*/build-mingw/Cbc/src/config.h' | head -n 1)
grep -qs '^#define CBC_THREAD 1' "$cbc_config" \
  || { echo "build-coin-mingw: CBC was configured without its threads" >&2; exit 1; }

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

# The kind of cache, then which sources it was built from.
{
  echo "$KIND"
  for src in "${SOURCES[@]}"; do
    find . -maxdepth 1 -name "${src}_*.dsc" -printf '%f\n'
  done
} >"$STAMP"
echo "googletest $(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)" >>"$STAMP"
say "done: $PREFIX"
