#!/usr/bin/env bash
# The mid-size benchmark's models under several settings of the facade, side by side in one run:
# for each model (NAMES, a file of names, one a line) the facade once per variant (VARIANTS, a
# file of lines "LABEL ARGS", ARGS the --set NAME=VALUE arguments, none for the shipped search),
# one thread, at most four solves at once, the slowest models first (by the facade's time in
# CBC_FROM) so that the variants of one model run at about the same time. CbcMain1's and the cbc
# program's logs are taken from CBC_FROM (an earlier bench/midsize/run.sh's OUT, read only); with
# FRESH (a file of names) bench_cbcmain runs again beside the variants on those models. Each
# solve is capped at CAP seconds (default 120). bench/midsize/variants.py prints the table, with
# the means over each SUBSETS entry too (KEY=FILE, a file of names).
# Usage: CBC_FROM=DIR NAMES=FILE VARIANTS=FILE [CAP=S] [FRESH=FILE] [SUBSETS="KEY=FILE ..."]
#        bench/midsize/variants.sh OUT
# (figures: bench/DECISIONS.md#midsize-variants). Needs make bench (build-bench/).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$1
from=${CBC_FROM:?} cap=${CAP:-120}
bench="$PWD/build-bench/bench"
mkdir -p "$out"
mapfile -t names <"${NAMES:?}"
mapfile -t variants <"${VARIANTS:?}"
fresh=()
[[ -z ${FRESH:-} ]] || mapfile -t fresh <"$FRESH"
# The earlier facade's seconds (a capped run counts as its cap) order the models, slowest first.
ordered=$(for name in "${names[@]}"; do
  seconds=$(grep -o '[0-9.]*s obj' "$from/$name.facade.log" 2>/dev/null | tr -d 's obj' || true)
  echo "${seconds:-300} $name"
done | sort -rn -k1,1 | cut -d' ' -f2)
jobs="$out/jobs.txt"
: >"$jobs"
for name in $ordered; do
  cp "$from/$name.cbcmain.log" "$from/$name.cbc.log" "$out/"
  for line in "${variants[@]}"; do
    label=${line%% *} args=""
    [[ $line == *" "* ]] && args=${line#* }
    echo "timeout $cap $bench/bench_facade speed $args $name >$out/$name.$label.log \
      || echo capped >>$out/$name.$label.log" >>"$jobs"
  done
  if [[ " ${fresh[*]} " == *" $name "* ]]; then
    echo "$bench/bench_cbcmain --seconds 300 $name >$out/$name.fresh.log" >>"$jobs"
  fi
done
xargs -P 4 -I {} -d '\n' bash -c {} <"$jobs"
labels=()
for line in "${variants[@]}"; do labels+=("${line%% *}"); done
subsets=()
for item in ${SUBSETS:-}; do subsets+=(--subset "$item"); done
python3 bench/midsize/variants.py --cap "$cap" --labels "${labels[*]}" "${subsets[@]}" "$out" \
  $ordered
