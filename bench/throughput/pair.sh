#!/usr/bin/env bash
# Node throughput of the facade's CBC trees against the cbc program, one model, one thread, the two
# side by side (bench/DECISIONS.md#node-throughput). Needs build-prof/: the bench built with
# bench/throughput/tree-timing.patch applied and -DORVANTA_TREE_TIMING, whose CBC runs print a
# "TT" line each (nodes, LP iterations, seconds of the root and of the tree, seconds in the event
# handlers, where the gate's waits between rounds fall) and with TT_WRITE=DIR write each tree
# search's problem as MPS. In turn: the facade (bounded SECONDS) beside the cbc program on the
# model; the facade with treeDiving=0; the cbc program on the facade's own short search and search
# at the bound (the same problem, cutoff and node count), with CBC's defaults and without cuts
# and with mipOptions 1 (the facade's options). bench/throughput/table.py prints the rates.
# Usage: bench/throughput/pair.sh OUT MODEL SECONDS
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$1 m=$2 s=$3 d=$1/$2
mkdir -p "$d"
rm -f "$d"/*
build-bench/bench/write_mps "$m" "$d/model.mps"
TT_WRITE=$d build-prof/bench/bench_facade bounded "$s" "$m" >"$d/facade.log" 2>&1 &
cbc "$d/model.mps" -sec "$s" -solve -quit >"$d/cbc.log" 2>&1 &
wait
gunzip -f "$d"/*.mps.gz 2>/dev/null || true
build-prof/bench/bench_facade bounded "$s" --set treeDiving=0 "$m" >"$d/facade-nodive.log" 2>&1 &
# The largest short search ("plain") and search at the bound ("gated-cut") of the facade's run.
python3 - "$d" >"$d/likes.txt" <<'PY'
import glob, re, sys
d = sys.argv[1]
best = {}
for line in open(d + '/facade.log'):
    if not line.startswith('TT ') or line.startswith('TT nbh'):
        continue
    f = line.split()
    nodes = int(dict(zip(f[2::2], f[3::2]))['nodes'])
    kind = f[1].split('-t')[0]
    if nodes >= 100 and (kind not in best or nodes > best[kind][1]):
        best[kind] = (f[1], nodes)
for label, nodes in best.values():
    target = int(re.search(r'-t(\d+)-', label).group(1))
    files = sorted(glob.glob(d + '/' + label + '-*.mps'))
    if files:
        print(files[-1], -target + 0.001, nodes, label)
PY
while read -r mps cutoff nodes label; do
  common=(-cutoff "$cutoff" -increment 0.999 -maxNodes "$nodes")
  cbc "$mps" "${common[@]}" -cuts off -mipOptions 1 -solve -quit >"$d/like-$label-asfacade.log" 2>&1
  cbc "$mps" "${common[@]}" -solve -quit >"$d/like-$label-default.log" 2>&1
done <"$d/likes.txt"
wait
