#!/usr/bin/env bash
# The series benchmark of orvanta-solve: a folder of COUNT sensor-network models of SIZE x SIZE,
# solved continuous and integer with --time-limit LIMIT, with --jobs 1 and --jobs K (K = cores),
# and the same series through the cbc program in a shell loop (MPS files exported by orvanta-solve,
# the same limit with -sec). Wall times go to stdout, one line each, side by side in one run.
# Usage: bench/series/run.sh [COUNT [SIZE [LIMIT [VARIANTS]]]]   (defaults 100 1000 5 "float int")
# Needs make bench (build-bench/) and, for the cbc rows, the Debian package coinor-cbc.
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-100} size=${2:-1000} limit=${3:-5} variants=${4:-float int}
cores=$(nproc)
solve="$PWD/build-bench/app/orvanta-solve"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$OLDPWD/build-bench/generate/orvanta-generate" --series 1 --count "$count" --sensors "$size"
# The export solves the model too: the integer one within a short limit.
for variant in $variants; do
  mkdir -p "mps-$variant"
  for f in output/*.LP; do
    "$solve" --$variant --time-limit 0.5 --export-mps "mps-$variant/$(basename "$f" .LP).mps" "$f" >/dev/null
  done
done

seconds() { local start=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; echo "$(date +%s.%N) - $start" | bc; }
echo "series: $count sensor models of $size x $size, --time-limit $limit, $cores cores, $(date -u +%F)"
for variant in $variants; do
  one=$(seconds "$solve" --$variant --time-limit "$limit" --csv "jobs1-$variant.csv" output)
  many=$(seconds "$solve" --$variant --time-limit "$limit" --jobs "$cores" --csv "jobsK-$variant.csv" output)
  line="$variant: jobs 1 ${one} s, jobs $cores ${many} s, (jobs 1 / $cores) = $(echo "$one / $cores" | bc -l | cut -c1-6) s, ratio $(echo "$many / ($one / $cores)" | bc -l | cut -c1-5)"
  if command -v cbc >/dev/null; then
    cbcLoop() { for m in mps-$variant/*.mps; do cbc "$m" -sec "$limit" -threads 1 -solve -quit; done; }
    line="$line; cbc loop $(seconds cbcLoop) s"
  fi
  echo "$line"
  # Status words of the integer runs, so that the times are read with what the runs found.
  echo "  jobs 1 status: $(cut -d, -f7 "jobs1-$variant.csv" | tail -n +2 | sort | uniq -c | tr -s ' \n' ' ')"
  echo "  jobs $cores status: $(cut -d, -f7 "jobsK-$variant.csv" | tail -n +2 | sort | uniq -c | tr -s ' \n' ' ')"
done
