#!/usr/bin/env bash
# The hard sensor-network benchmark: 20 seeded models of 700 x 700 to 2000 x 2000, each solved by
# the facade (one and four threads, for 60 s and for 300 s) and by the cbc program on the same model
# as MPS (one and four threads for 300 s, read at 60 s from its log and at the end), all with
# wall-clock limits. Runs PARALLEL solves at once (a four-thread solve counts four), so that the
# whole table comes from one run; bench/hard/table.py prints it from the logs.
# Usage: bench/hard/run.sh [PARALLEL [OUT [facade]]]   (defaults 12, bench-hard/)
# With "facade", only the facade runs, and the table takes the cbc program's logs that OUT holds
# from an earlier run (the models and the program are the same).
# Needs make bench (build-bench/) and the Debian package coinor-cbc.
set -euo pipefail
cd "$(dirname "$0")/../.."
parallel=${1:-12} out=${2:-bench-hard} only=${3:-}
facade="$PWD/build-bench/bench/bench_facade"
write_mps="$PWD/build-bench/bench/write_mps"
mkdir -p "$out"
names=()
for size in 700 1000 1500 2000; do
  for seed in 1501 1502 1503 1504 1505; do names+=("sensor-$size@$seed"); done
done
for name in "${names[@]}"; do "$write_mps" "$name" "$out/$name.mps"; done

# One line a solve: the slots it takes, then the command; run with PARALLEL slots in all.
jobs="$out/jobs.txt"
: >"$jobs"
for name in "${names[@]}"; do
  for threads in 4 1; do
    for seconds in 300 60; do
      echo "$threads $facade bounded $seconds --threads $threads $name" \
        ">$out/$name.facade.t$threads.s$seconds.log" >>"$jobs"
    done
    # The cbc program's one-thread runs take no -threads flag: its plain search, as a user runs it.
    parallel_flag=""
    (( threads > 1 )) && parallel_flag="-threads $threads"
    [[ $only == facade ]] ||
      echo "$threads cbc $out/$name.mps -timeMode elapsed -sec 300 $parallel_flag -solve -quit" \
        ">$out/$name.cbc.t$threads.log" >>"$jobs"
  done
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
