#!/usr/bin/env bash
# The hard benchmark at four threads, 60 s, one model at a time with two solves side by side: the
# facade (FACADE, with its --set flags in SETS) and, unless CBC=0, the cbc program on the same model
# as MPS; each under /usr/bin/time, whose last line is "elapsed user sys" (cores = (user + sys) /
# elapsed). Usage: bench/hard/four.sh OUT FACADE_LABEL [NAME...]   (default: the 20 of run.sh)
# Environment: FACADE (default build-bench/bench/bench_facade), SETS, CBC (1), THREADS (4), SECONDS (60).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$1 label=$2
shift 2
facade=${FACADE:-$PWD/build-bench/bench/bench_facade}
write_mps=$(dirname "$facade")/write_mps
threads=${THREADS:-4} seconds=${SECONDS_LIMIT:-60}
names=("$@")
if (( ${#names[@]} == 0 )); then
  for size in 700 1000 1500 2000; do
    for seed in 1501 1502 1503 1504 1505; do names+=("sensor-$size@$seed"); done
  done
fi
mkdir -p "$out"
for name in "${names[@]}"; do
  # shellcheck disable=SC2086
  /usr/bin/time -f '%e %U %S' "$facade" bounded "$seconds" --threads "$threads" ${SETS:-} "$name" \
    >"$out/$name.$label.t$threads.log" 2>&1 &
  if [[ ${CBC:-1} == 1 ]]; then
    [[ -f $out/$name.mps ]] || "$write_mps" "$name" "$out/$name.mps"
    /usr/bin/time -f '%e %U %S' cbc "$out/$name.mps" -timeMode elapsed -threads "$threads" \
      -sec "$seconds" -solve -quit >"$out/$name.cbc.t$threads.log" 2>&1 &
  fi
  wait
done
