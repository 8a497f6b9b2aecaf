#!/usr/bin/env bash
# The test suite under valgrind memcheck: every leak, invalid read or write, use of uninitialised
# memory and mismatched free in the library, the host program and the engine as we drive it.
# Fails on any error in any process, the host program's runs through /bin/sh included.
# Usage: tools/valgrind.sh   (BUILD=... for the build directory, JOBS=... for the build)
#
# Left out, and why:
# - the README replay and the GNU parallel run (Readme.*, AppBatch.GnuParallel*): they run system
#   tools (sed, tail, cut, perl) whose own unfreed memory memcheck would count; the program's runs
#   in them are those of the other AppBatch and AppSolves tests;
# - the limits of the library's and the program's solves (SolveLimits.TimeLimitCallbackStop...,
#   AppLimits.*, AppResume.GoesOnAfterSigterm, AppResume.EveryStopSignal*): their limits are wall
#   clock, and under memcheck a second of the search finds no solution to deliver;
# - the solve on four threads (IntegerSearchSideBySide.*): two full searches of thousands of
#   nodes, minutes each under memcheck; its threads' code runs here in SideBySide* and under
#   ThreadSanitizer;
# - the node limit's repeated solves (NodeLimit.SameResultOnEveryRunOfOneThreadCount,
#   AppNodeLimit.*): five and six searches to the limit, three minutes each step under memcheck;
#   the limit's code runs here in NodeLimit.SizeFieldSaysWhichLimitsAreRead;
# - the allocation-failure sweeps over the solving calls (AllocationFailure.*Solve*): about 9,000
#   solves in child processes of their own, far beyond the time of this step under valgrind, and
#   the engine loses blocks on its own failure paths there (counted by the sweep itself).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build-valgrind}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

[ -n "${ORVANTA_DEPS_READY:-}" ] || tools/install-deps.sh build test valgrind
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs" --target orvanta_tests orvanta_app_tests orvanta_fault_tests

# Absolute: the tests change their working directory, and children write their logs there too.
logs="$(cd "$build" && pwd)/valgrind-logs"
rm -rf "$logs"
mkdir -p "$logs"
memcheck=(valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite,possible
          --error-exitcode=1 --num-callers=40 --suppressions="$PWD/tools/valgrind.supp")

status=0
echo "== orvanta_tests under memcheck"
"${memcheck[@]}" --log-file="$logs/tests.%p.log" "$build/tests/orvanta_tests" \
  --gtest_filter='-SolveLimits.TimeLimitCallbackStopAndGapEndTheSearchWithASolution:IntegerSearchSideBySide.*:NodeLimit.SameResultOnEveryRunOfOneThreadCount' || status=1

echo "== orvanta_app_tests under memcheck"
# The host program's tests start orvanta-solve through /bin/sh: traced too, each process with a
# log of its own, so that no report mixes into the output the tests compare. Left out: the tests
# that time a signal, those that set a file size or address space limit, which valgrind's own
# logs and thread stacks would run into, the test of descriptors that the child finds closed
# (valgrind's own files take the numbers it closes), and the corpus of glpsol's and cbc's files
# (every run of theirs traced too; the readers' own tests run here).
"${memcheck[@]}" --trace-children=yes --log-file="$logs/app.%p.log" \
  "$build/tests/orvanta_app_tests" \
  --gtest_filter='-Readme.*:AppBatch.GnuParallel*:AppLimits.*:AppResume.GoesOnAfterSigterm:AppResume.EveryStopSignal*:AppOutputs.AFailed*:AppOutputs.SystemNames*:AppThreadLimits.*:AppNodeLimit.*:StandardFormatsCorpus.*' \
  || status=1

echo "== orvanta_fault_tests under memcheck"
# This binary replaces operator new and delete with its failing allocator; by default memcheck
# would put its own in their place and no failure would ever be injected. nouserintercepts keeps
# the program's own functions (memcheck still watches the malloc and free beneath them, so
# leaks and invalid accesses are still seen; only new/delete mismatches are not).
"${memcheck[@]}" --soname-synonyms=somalloc=nouserintercepts --log-file="$logs/fault.%p.log" \
  "$build/tests/orvanta_fault_tests" --gtest_filter='-AllocationFailure.*Solve*' || status=1

# A process that a test forks and that then runs a program memcheck does not trace (the shell of
# std::system in orvanta_tests) leaves a log of the header alone: nothing ran under memcheck there.
header='(Memcheck, a memory error detector|Copyright \(C\)|Using Valgrind|Command: |Parent PID: |$)'
for log in "$logs"/*.log; do
  if ! grep -q 'ERROR SUMMARY' "$log" && ! grep -Evq "^==[0-9]+== $header" "$log"; then
    continue
  fi
  if ! grep -q 'ERROR SUMMARY: 0 errors' "$log"; then
    echo "---- $log" >&2
    cat "$log" >&2
    status=1
  fi
done
if [ "$status" -ne 0 ]; then
  echo "valgrind: FAILED" >&2
  exit 1
fi
echo "valgrind: $(ls "$logs" | wc -l) processes, 0 errors"
