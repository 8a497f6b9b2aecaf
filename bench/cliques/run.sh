#!/usr/bin/env bash
# The graph-structured packing benchmark: maximum independent set of the complements of published
# clique benchmark graphs built from their definitions (Hamming, Johnson, a Steiner triple
# system's lines), the single-deletion-correcting code graphs, GLPK's own maximum independent set
# example, n-queens 8-40 as clique rows and as edges, random graphs and random clique rows; each
# solved, one thread, with a time limit of SECONDS, by the facade with and without cliques
# (bench_facade bounded, --set cliques=0), by CbcMain1 with CBC's default strategy
# (bench_cbcmain --seconds) and by HiGHS (scipy's milp), at most JOBS solves at once, with the LP
# bound before and after the cliques (bench_cliques lp). bench/cliques/table.py prints the table.
# Usage: [BENCH=DIR] bench/cliques/run.sh [OUT [SECONDS [JOBS]]]   (defaults bench-cliques/, 120,
# 3; figures: bench/DECISIONS.md#cliques). Needs make bench (build-bench/; BENCH: the bench/ folder
# of another build, to run two trees' programs side by side) and python3-scipy.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=${1:-bench-cliques} seconds=${2:-120} jobs=${3:-3}
bench="${BENCH:-$PWD/build-bench/bench}"
mkdir -p "$out"
names=(hamming-6-2 hamming-6-4 hammingcubes-8-4 johnson-8-2-4 johnson-8-4-4 johnson-16-2-4
  steiner-3 onedc-6 onedc-7 onedc-8)
glpk=/usr/share/doc/glpk-utils/examples/misp.mod
[[ ! -f $glpk ]] || names+=("mathprog:$glpk")
for n in 8 12 16 20 25 30 35 40; do names+=("queens-$n"); done
names+=(queensedges-8 queensedges-12 graph-100-50@3 graph-128-50@1 graph-150-40@2
  cliquerows-150-300-6@1 cliquerows-300-300-10@2 cliquerows-1000-2000-8@2)
"$bench/bench_cliques" lp "${names[@]}" >"$out/lp.txt"
list="$out/jobs.txt"
: >"$list"
for name in "${names[@]}"; do
  file=${name//[:\/]/_}
  echo "$bench/bench_facade bounded $seconds $name >$out/$file.facade.log" >>"$list"
  echo "$bench/bench_facade bounded $seconds --set cliques=0 $name >$out/$file.plain.log" >>"$list"
  echo "$bench/bench_cbcmain --seconds $seconds $name >$out/$file.cbcmain.log" >>"$list"
  echo "/usr/bin/python3 bench/cliques/highs.py $bench $seconds $name >$out/$file.highs.log" >>"$list"
done
xargs -P "$jobs" -I {} -d '\n' bash -c {} <"$list"
/usr/bin/python3 bench/cliques/table.py "$out" "${names[@]}"
