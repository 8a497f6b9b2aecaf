#!/usr/bin/env bash
# The mid-size benchmark: seeded models of every family (sensor networks 200 x 200 to 700 x 700,
# set packing 200 to 500, dense 200 to 400), each solved to its proven optimum by the facade
# (bench_facade speed, one thread), by CbcMain1 with CBC's default strategy in the library
# (bench_cbcmain) and by the cbc program on the same model as MPS (`cbc FILE -solve -quit`, the
# whole process), side by side in one run, at most PARALLEL solves at once (default four). The
# set: the 38 models of the first table (bench/DECISIONS.md#root-phase) and, widened, seeds 1 to 3
# of sensor 250 to 700 in steps of 50, set packing 300 to 500 and dense 200 to 400 in steps of
# 100. With BASE (a build folder of another tree, such as main's, or this tree's own with SETS),
# its facade runs too, its solve of a model next to this tree's in the job list, so that a change
# is measured against the tree before it. Each solve is capped at CAP seconds (default 300; a capped solve is
# shown as such). SETS adds --set NAME=VALUE arguments to this tree's facade. NAMES (a file of
# names, one a line) runs those models only. CBC_FROM (the OUT of an earlier run) takes CbcMain1's
# and the cbc program's logs from there where it has them, so that a change of the facade is
# timed again without the CBC sides, which it does not touch. bench/midsize/table.py prints the times, their
# ratios, the geometric means (all models, and those where either side needs a second or more)
# and the worst five from the logs.
# Usage: [CAP=S] [SETS="--set N=V ..."] [NAMES=FILE] [CBC_FROM=DIR] [PARALLEL=P]
#        bench/midsize/run.sh [OUT [BASE]]
# (defaults bench-midsize/, no BASE; figures and the decisions they back:
# bench/DECISIONS.md#root-phase, #midsize-widened)
# Needs make bench (build-bench/) and the Debian package coinor-cbc.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-bench-midsize} base=${2:-}
bench="$PWD/build-bench/bench"
mkdir -p "$out"
cap=${CAP:-300} sets=${SETS:-}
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
# The widened set: three seeds a size in every family, the names above kept once.
widened=()
for size in 250 300 350 400 450 500 550 600 650 700; do
  for seed in 1 2 3; do widened+=("sensor-$size@$seed"); done
done
for size in 300 400 500; do
  for seed in 1 2 3; do widened+=("setpack-$size@$seed"); done
done
for size in 200 300 400; do
  for seed in 1 2 3; do widened+=("dense-$size@$seed"); done
done
for name in "${widened[@]}"; do
  [[ " ${names[*]} " == *" $name "* ]] || names+=("$name")
done
if [[ -n ${NAMES:-} ]]; then mapfile -t names <"$NAMES"; fi
for name in "${names[@]}"; do "$bench/write_mps" "$name" "$out/$name.mps"; done

jobs="$out/jobs.txt"
: >"$jobs"
for name in "${names[@]}"; do
  # A facade killed at the cap leaves no result line; table.py reads the marker instead.
  echo "timeout $cap $bench/bench_facade speed $sets $name >$out/$name.facade.log \
    || echo capped >>$out/$name.facade.log" >>"$jobs"
  [[ -z $base ]] || echo "timeout $cap $base/bench/bench_facade speed $name \
    >$out/$name.base.log || echo capped >>$out/$name.base.log" >>"$jobs"
  from=${CBC_FROM:-}
  if [[ -n $from && -s $from/$name.cbcmain.log && -s $from/$name.cbc.log ]]; then
    cp "$from/$name.cbcmain.log" "$from/$name.cbc.log" "$out/"
    continue
  fi
  echo "$bench/bench_cbcmain --seconds $cap $name >$out/$name.cbcmain.log" >>"$jobs"
  # The cbc program's time is the whole process's, its start and the reading of the file too.
  echo "/usr/bin/time -f 'elapsed %e' cbc $out/$name.mps -sec $cap -solve -quit \
    >$out/$name.cbc.log 2>&1" >>"$jobs"
done
xargs -P "${PARALLEL:-4}" -I {} -d '\n' bash -c {} <"$jobs"
python3 bench/midsize/table.py --cap "$cap" "$out" "${names[@]}"
