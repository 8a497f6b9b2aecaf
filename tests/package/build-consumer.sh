#!/usr/bin/env bash
# Builds a small host against the installed package, once through find_package(Orvanta) and once
# through pkg-config, and runs both.
set -euo pipefail
prefix=$1 work=$2 src=$3 cxx=$4
rm -rf "$work" && mkdir -p "$work"
cmake -S "$src" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer"

libdir=$(dirname "$(find "$prefix" -name orvanta.pc | head -n 1)")/..
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
"$cxx" -std=c++17 "$src/main.cpp" -o "$work/consumer-pc" $(pkg-config --cflags --libs orvanta) \
  -Wl,-rpath,"$(pkg-config --variable=libdir orvanta)"
"$work/consumer-pc"
