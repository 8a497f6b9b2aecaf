#!/usr/bin/env bash
# The continuous variant of the large models beside the clp program: for each model the facade's
# objective, the rows of its vector over their right parts and the largest relative excess, and
# the time of a solve (bench_facade lp), RUNS times for this tree's build and, when BASE is given,
# as often for another tree's build, the two builds taking turns so that both see the same load;
# then clp on the same model as MPS (primal simplex, its own presolve and scaling), its printed
# vector checked the same way (bench_facade check) and its time as a whole process.
# Usage: bench/lp/run.sh [RUNS [BASE [OUT]]]   (defaults 3, none, bench-lp/); BASE is the
# build-bench of another tree built with this bench_facade.cpp (the lp and check modes).
# Needs make bench (build-bench/) and the Debian package coinor-clp.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3} base=${2:-} out=${3:-bench-lp}
names=(sensor-5000@7003 dense-5000@8003 setpack-5000@9001)
mkdir -p "$out"
for name in "${names[@]}"; do
  build-bench/bench/write_mps "$name" "$out/$name.mps"
  echo "== $name"
  for ((run = 1; run <= runs; ++run)); do
    echo "this build: $(build-bench/bench/bench_facade lp "$name")"
    [[ -z $base ]] || echo "base build: $("$base/bench/bench_facade" lp "$name")"
  done
  start=$(date +%s.%N)
  clp "$out/$name.mps" -primalS -solution "$out/$name.clp.sol" >"$out/$name.clp.log"
  end=$(date +%s.%N)
  echo "clp:        $(build-bench/bench/bench_facade check "$name" "$out/$name.clp.sol")" \
    "process $(echo "$end - $start" | bc -l | cut -c1-6)s," \
    "$(grep -o 'Optimal objective.*' "$out/$name.clp.log")"
done
