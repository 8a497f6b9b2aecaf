#!/usr/bin/env bash
# The hard sensor-network benchmark: 20 seeded models of 700 x 700 to 2000 x 2000, each solved by
# the facade (one thread for 300 s, read at 60 s and at the end; four threads for 60 s) and by the
# cbc program on the same model as MPS (one thread for 300 s, read at 60 s from its log and at
# the end; -threads 4 for 60 s), all with wall-clock limits. Runs PARALLEL solves at once (a
# four-thread solve counts four), so that the whole table comes from one run; bench/hard/table.py
# prints it from the logs. Usage: bench/hard/run.sh [PARALLEL [OUT]]   (defaults 12, bench-hard/)
# Needs make bench (build-bench/) and the Debian package coinor-cbc.
set -euo pipefail
cd "$(dirname "$0")/../.."
parallel=${1:-12} out=${2:-bench-hard}
facade="$PWD/build-bench/bench/bench_facade"
mkdir -p "$out"
names=()
for size in 700 1000 1500 2000; do
  for seed in 1501 1502 1503 1504 1505; do names+=("sensor-$size@$seed"); done
done
for name in "${names[@]}"; do "$facade" mps "$name" "$out/$name.mps"; done

# One line a solve: the slots it takes, then the command; run with PARALLEL slots in all.
jobs="$out/jobs.txt"
: >"$jobs"
for name in "${names[@]}"; do
  echo "1 $facade bounded 300 --threads 1 --mark 60 $name >$out/$name.facade.t1.log" >>"$jobs"
  echo "1 cbc $out/$name.mps -timeMode elapsed -sec 300 -solve -quit >$out/$name.cbc.t1.log" >>"$jobs"
  echo "4 $facade bounded 60 --threads 4 --mark 60 $name >$out/$name.facade.t4.log" >>"$jobs"
  echo "4 cbc $out/$name.mps -timeMode elapsed -sec 60 -threads 4 -solve -quit >$out/$name.cbc.t4.log" >>"$jobs"
done
free=$parallel
declare -A slots
while read -r need command; do
  while (( free < need )); do
    wait -n -p done || true
    free=$((free + slots[$done]))
  done
  bash -c "$command" &
  slots[$!]=$need
  free=$((free - need))
done <"$jobs"
wait
python3 bench/hard/table.py "$out"
