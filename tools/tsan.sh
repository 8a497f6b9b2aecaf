#!/usr/bin/env bash
# Concurrent solves under ThreadSanitizer: builds the library, the suite and the stress program
# with -fsanitize=thread in their own build directory, then runs the stress program (threads, each
# solving its own models in both variants round after round, every result compared with the
# sequential one) and the suite's concurrency test. Fails on any report and on any difference.
# The engine's libraries are Debian's, not instrumented: TSan sees their memory accesses only
# through the calls it intercepts (malloc, memcpy, the pthread calls).
# Usage: tools/tsan.sh [ROUNDS] [THREADS]   (defaults 50 and 8; BUILD=... for the build directory)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-50}
threads=${2:-8}
build=${BUILD:-build-tsan}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

[ -n "${ORVANTA_DEPS_READY:-}" ] || tools/install-deps.sh build test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_SANITIZE=thread \
  -DORVANTA_BUILD_APP=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target orvanta_stress orvanta_tests

# Reports go to files of their own, so that a report cannot hide among the programs' output and
# the check below does not depend on the programs' exit codes alone.
reports="$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 log_path=$reports/report"

status=0
echo "== stress: $threads threads x $rounds rounds"
"$build/tests/orvanta_stress" "$rounds" "$threads" 2>"$reports/stress.stderr" || status=$?
echo "== the suite's concurrency tests"
# Left out: the integer searches on CBC's deterministic threads, which hand their nodes over by
# means of their own that TSan cannot see in the uninstrumented engine (every report of those tests
# starts inside libCbc or libCoinUtils: node destructors, CbcModel::moveToModel).
"$build/tests/orvanta_tests" \
  --gtest_filter='*Concurrency*:*Thread*:-IntegerSearchDeterminism.FourThreadsGive*:IntegerSearchThreads.*' \
  2>"$reports/suite.stderr" || status=$?

for f in "$reports"/report.* "$reports"/*.stderr; do
  [ -s "$f" ] || continue
  echo "---- $f" >&2
  head -n 200 "$f" >&2
  if [ "$status" -eq 0 ]; then status=1; fi
done
if [ "$status" -ne 0 ]; then
  echo "tsan: FAILED (status $status)" >&2
  exit 1
fi
echo "tsan: no report, every concurrent result equal to the sequential one"
