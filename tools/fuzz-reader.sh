#!/usr/bin/env bash
# Fuzzes the file readers with libFuzzer: the library's LP text reader (tests/fuzz/fuzz_lpreader.cpp)
# and orvanta-solve's readers of MPS and of other solvers' LP format (tests/fuzz/fuzz_mps.cpp,
# fuzz_lp.cpp). Each is built with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/, then run for SECONDS seconds (default 60), seeded with its committed corpus
# (tests/fuzz/corpus, corpus-mps, corpus-lp). Any crash, sanitizer report, leak, timeout or memory
# blow-up fails the script; the input that caused it is left in build-fuzz/artifacts-NAME/. New
# inputs found go to build-fuzz/corpus-NAME, never to the seeds.
#
# Usage: tools/fuzz-reader.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
case "$seconds" in
  ''|*[!0-9]*) echo "usage: tools/fuzz-reader.sh [SECONDS]" >&2; exit 2 ;;
esac

[ -n "${ORVANTA_DEPS_READY:-}" ] || tools/install-deps.sh fuzz

build=build-fuzz
flags=(-std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
  -fno-sanitize-recover=all -Wall -Wextra -Wpedantic -DORVANTA_STATIC -Iinclude)

# The readers and the model only: the targets need neither the solver nor the engine, so the
# sources are compiled in (the model without its export attributes) instead of the library; the
# standard formats read from memory, without zlib.
mkdir -p "$build"
clang++ "${flags[@]}" -Ireader \
  tests/fuzz/fuzz_lpreader.cpp reader/LpTextReader.cpp reader/OVLpText.cpp model/OVMathModel.cpp \
  -o "$build/fuzz_lpreader"
formats=(formats/StandardFormats.cpp formats/TextLines.cpp formats/Problem.cpp
  formats/MpsReader.cpp formats/LpReader.cpp formats/Writers.cpp model/OVMathModel.cpp)
for target in mps lp; do
  clang++ "${flags[@]}" -Iformats "tests/fuzz/fuzz_$target.cpp" "${formats[@]}" \
    -o "$build/fuzz_$target"
done

# run NAME DICT SEEDS: the target for SECONDS seconds.
run() {
  local name=$1 dict=$2 seeds=$3
  mkdir -p "$build/corpus-$name" "$build/artifacts-$name"
  echo "== fuzz_$name for $seconds s"
  "$build/fuzz_$name" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb="$malloc_limit" \
    -dict="$dict" -artifact_prefix="$build/artifacts-$name/" -print_final_stats=1 \
    "$build/corpus-$name" "$seeds"
}

# A valid header may ask for 5000 x 5000 cells (100 MB) before the lines prove it wrong; the
# memory limit leaves room for that under the sanitizers. No single block may exceed 16 MB: the
# model's largest is a row table of 5000 entries, so a bigger one is an allocation by a count
# that was not checked. The standard formats' largest are the line buffer (64 KiB, doubling while
# a line fills more than half of it) and the writer's chunk (at most 1 MiB and a row's text).
malloc_limit=16
run lpreader tests/fuzz/lpreader.dict tests/fuzz/corpus
run mps tests/fuzz/mps.dict tests/fuzz/corpus-mps
run lp tests/fuzz/lp.dict tests/fuzz/corpus-lp
