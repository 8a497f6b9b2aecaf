#!/usr/bin/env bash
# The mid-size benchmark: 36 seeded models (sensor networks 200 x 200 to 700 x 700, set packing,
# dense), each solved to its proven optimum by the facade (bench_facade speed, one thread), by
# CbcMain1 with CBC's default strategy in the library (bench_cbcmain) and by the cbc program on the
# same model as MPS (`cbc FILE -solve -quit`, the whole process), side by side in one run, at most
# four solves at once. With BASE (a build folder of another tree, such as main's), its facade runs
# too, so that a change is measured against the tree before it. bench/midsize/table.py prints the
# times, their ratios and geometric means from the logs.
# Usage: bench/midsize/run.sh [OUT [BASE]]   (defaults bench-midsize/, no BASE; figures and the
# decision they back: bench/DECISIONS.md#root-phase)
# Needs make bench (build-bench/) and the Debian package coinor-cbc.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-bench-midsize} base=${2:-}
bench="$PWD/build-bench/bench"
mkdir -p "$out"
names=()
for size in 200 300; do
  for seed in 1 2 3 4 5 6 7 8; do names+=("sensor-$size@$seed"); done
done
for seed in 1 2 3 4 5 6 7; do names+=("sensor-400@$seed"); done
for name in sensor-500@1 sensor-500@2 sensor-500@6 sensor-500@7 sensor-500@8 sensor-600@4 \
  sensor-700@1 setpack-200@1 setpack-200@2 setpack-200@3 setpack-300@1 dense-200@1 dense-200@2 \
  dense-300@1 dense-400@1; do
  names+=("$name")
done
for name in "${names[@]}"; do "$bench/write_mps" "$name" "$out/$name.mps"; done

jobs="$out/jobs.txt"
: >"$jobs"
for name in "${names[@]}"; do
  echo "$bench/bench_facade speed $name >$out/$name.facade.log" >>"$jobs"
  [[ -z $base ]] || echo "$base/bench/bench_facade speed $name >$out/$name.base.log" >>"$jobs"
  echo "$bench/bench_cbcmain $name >$out/$name.cbcmain.log" >>"$jobs"
  # The cbc program's time is the whole process's, its start and the reading of the file too.
  echo "/usr/bin/time -f 'elapsed %e' cbc $out/$name.mps -solve -quit >$out/$name.cbc.log 2>&1" \
    >>"$jobs"
done
xargs -P 4 -I {} -d '\n' bash -c {} <"$jobs"
python3 bench/midsize/table.py "$out" "${names[@]}"
