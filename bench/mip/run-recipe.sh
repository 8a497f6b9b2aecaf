#!/bin/sh
# The recipe of RECIPE.md next to CBC's default strategy in-process (main) and the facade, side by
# side in one process per instance group: 300 s cap, 3 runs (once when a run ends at the cap).
#   bench/mip/run-recipe.sh BUILD_DIR   -> bench/mip/results-recipe.txt
set -eu
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
raw=$here/raw-recipe
mkdir -p "$raw"
bin=$build/bench/bench_mip
common="--cap 300 --runs 3 --once-at-cap --methods main,recipe --facade"
"$bin" $common --instance test-model --instance sensor-500x500 --instance dense-1000x1000 \
  --instance dense-2000x2000 > "$raw/easy.txt" 2>&1 &
for i in sensor-1000x1000 sensor-2000x2000 setpack-1000x1000; do
  "$bin" $common --instance $i > "$raw/$i.txt" 2>&1 &
done
wait
{
  echo "# $(date -u) $(nproc) cores; command: bench/mip/run-recipe.sh $build"
  cat "$raw/easy.txt"
  for i in sensor-1000x1000 sensor-2000x2000 setpack-1000x1000; do grep -v '^#' "$raw/$i.txt"; done
} > "$here/results-recipe.txt"
