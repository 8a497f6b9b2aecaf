#!/usr/bin/env bash
# Fuzzes the library's LP text reader with libFuzzer: builds tests/fuzz/fuzz_lpreader.cpp
# with clang++ under AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, then runs it
# for SECONDS seconds (default 60), seeded with the committed corpus tests/fuzz/corpus. Any crash,
# sanitizer report, leak, timeout or memory blow-up fails the script; the input that caused it is
# left in build-fuzz/artifacts/. New inputs found go to build-fuzz/corpus, never to the seeds.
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
mkdir -p "$build/corpus" "$build/artifacts"

# The reader and the model only: the fuzz target needs neither the solver nor the engine, so the
# two sources are compiled in (the model without its export attributes) instead of the library.
clang++ -std=c++17 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Wall -Wextra -Wpedantic -DORVANTA_STATIC -Iinclude -Ireader \
  tests/fuzz/fuzz_lpreader.cpp reader/LpTextReader.cpp reader/OVLpText.cpp model/OVMathModel.cpp \
  -o "$build/fuzz_lpreader"

# A valid header may ask for 5000 x 5000 cells (100 MB) before the lines prove it wrong; the
# memory limit leaves room for that under the sanitizers. No single block may exceed 16 MB: the
# model's largest is a row table of 5000 entries, so a bigger one is an allocation by a count
# that was not checked.
"$build/fuzz_lpreader" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=16 \
  -dict=tests/fuzz/lpreader.dict -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$build/corpus" tests/fuzz/corpus
