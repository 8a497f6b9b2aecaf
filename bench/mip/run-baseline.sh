#!/bin/sh
# Baselines of the integer benchmark: CBC's default strategy in-process (main), the cbc program
# single-threaded (cli) and with 4 threads (cli4), 300 s cap, 3 runs (once when a run ends at the
# cap). The easy instances run one after another in one process; each hard instance gets one
# process per method, all started together (wave 1: main and cli, 1 core each), then the 4-thread
# runs (wave 2), so that no more than about 10 cores are busy with this script at a time.
#   bench/mip/run-baseline.sh BUILD_DIR   -> bench/mip/results-baseline.txt
set -eu
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
raw=$here/raw-baseline
mkdir -p "$raw"
bin=$build/bench/bench_mip
common="--cap 300 --runs 3 --once-at-cap"
hard="sensor-1000x1000 sensor-2000x2000 dense-2000x2000 setpack-1000x1000"

"$bin" $common --methods main,cli,cli4 --instance test-model --instance sensor-500x500 \
  --instance dense-1000x1000 > "$raw/easy.txt" 2>&1 &
for i in $hard; do
  for m in main cli; do "$bin" $common --methods $m --instance $i > "$raw/$i.$m.txt" 2>&1 & done
done
wait
for i in $hard; do "$bin" $common --methods cli4 --instance $i > "$raw/$i.cli4.txt" 2>&1 & done
wait
{
  echo "# $(date -u) $(nproc) cores; command: bench/mip/run-baseline.sh $build"
  cat "$raw/easy.txt"
  for i in $hard; do for m in main cli cli4; do grep -v '^#' "$raw/$i.$m.txt"; done; done
} > "$here/results-baseline.txt"
