#!/usr/bin/env bash
# The hard benchmark at four threads (or THREADS), 60 s (or LIMIT), one model at a time with its
# solves side by side: each RUN is "cbc" (the cbc program on the model as MPS) or "LABEL[:FLAGS]"
# (the facade with those flags, e.g. "beside:--set shortBeside=1"); each under /usr/bin/time,
# whose last line is "elapsed user sys" (cores = (user + sys) / elapsed). Logs are
# OUT/NAME.LABEL.tTHREADS.log; bench/hard/four.py prints the table.
# Usage: bench/hard/four.sh OUT RUN... [-- NAME...]   (default names: the 20 of run.sh)
# Environment: FACADE (default build-bench/bench/bench_facade), THREADS (4), LIMIT (60).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$1
shift
runs=()
while (( $# > 0 )) && [[ $1 != -- ]]; do runs+=("$1"); shift; done
(( $# > 0 )) && shift
names=("$@")
if (( ${#names[@]} == 0 )); then
  for size in 700 1000 1500 2000; do
    for seed in 1501 1502 1503 1504 1505; do names+=("sensor-$size@$seed"); done
  done
fi
facade=${FACADE:-$PWD/build-bench/bench/bench_facade}
write_mps=$(dirname "$facade")/write_mps
threads=${THREADS:-4} limit=${LIMIT:-60}
mkdir -p "$out"
for name in "${names[@]}"; do
  for run in "${runs[@]}"; do
    if [[ $run == cbc ]]; then
      [[ -f $out/$name.mps ]] || "$write_mps" "$name" "$out/$name.mps"
      /usr/bin/time -f '%e %U %S' cbc "$out/$name.mps" -timeMode elapsed -threads "$threads" \
        -sec "$limit" -solve -quit >"$out/$name.cbc.t$threads.log" 2>&1 &
    else
      label=${run%%:*} flags=""
      [[ $run == *:* ]] && flags=${run#*:}
      # shellcheck disable=SC2086
      /usr/bin/time -f '%e %U %S' "$facade" bounded "$limit" --threads "$threads" $flags "$name" \
        >"$out/$name.$label.t$threads.log" 2>&1 &
    fi
  done
  wait
done
