#!/usr/bin/python3
"""The table of bench/cliques/run.sh from its logs: per model the LP bound as given, after the
cliques grow and after the root's rounds of violated cliques; the optimum; and the seconds (an
objective/bound pair where a solve ended unproven) of the facade with and without cliques,
CbcMain1 and HiGHS, with the facade's ratio to the best of CbcMain1 and HiGHS.

Usage: bench/cliques/table.py OUT NAME...
"""
import math
import re
import sys


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def facade(text):
    m = re.search(r"objective (\S+) bound (\S+) gap \S+ outcome (\d+) (\S+)s", text)
    if not m:
        return None
    obj, bound, seconds = float(m.group(1)), float(m.group(2)), float(m.group(4))
    return obj, bound, seconds, obj >= bound


def cbc(text):
    m = re.search(r"\s(\S+)s obj (\S+) proven (\d)", text)
    if not m:
        return None
    return float(m.group(2)), float("nan"), float(m.group(1)), m.group(3) == "1"


def highs(text):
    m = re.search(r"\s(\S+)s obj (\S+) bound (\S+) proven (\d)", text)
    if not m:
        return None
    return float(m.group(2)), float(m.group(3)), float(m.group(1)), m.group(4) == "1"


def cell(result):
    if result is None:
        return "-"
    obj, bound, seconds, proven = result
    if proven:
        return f"{seconds:.2f}"
    return f"{obj:.0f}/{bound:.0f}" if not math.isnan(bound) else f"{obj:.0f}/?"


def main():
    out, names = sys.argv[1], sys.argv[2:]
    lp = {}
    for line in read(f"{out}/lp.txt").splitlines()[1:]:
        parts = line.split()
        if len(parts) >= 13:
            lp[parts[0]] = (float(parts[3]), float(parts[6]), float(parts[11]))
    print("| model | cols | LP | cliques | + cuts | optimum | facade s | no cliques s | "
          "CbcMain1 s | HiGHS s | facade / best |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for name in names:
        file = re.sub(r"[:/]", "_", name)
        f = facade(read(f"{out}/{file}.facade.log"))
        p = facade(read(f"{out}/{file}.plain.log"))
        c = cbc(read(f"{out}/{file}.cbcmain.log"))
        h = highs(read(f"{out}/{file}.highs.log"))
        before, grown, cut = lp.get(name, (float("nan"),) * 3)
        optimum = next((r[0] for r in (f, c, h, p) if r and r[3]), float("nan"))
        others = [r[2] for r in (c, h) if r and r[3]]
        ratio = f"{f[2] / max(min(others), 1e-3):.2f}" if f and f[3] and others else "-"
        cols = re.search(r"\s(\d+)\s", read(f"{out}/lp.txt").split(name, 1)[-1][:40])
        shown = name.split("/")[-1]
        print(f"| {shown} | {cols.group(1) if cols else '-'} | {before:.2f} | {grown:.2f} | "
              f"{cut:.2f} | {optimum:.0f} | {cell(f)} | {cell(p)} | {cell(c)} | {cell(h)} | "
              f"{ratio} |")


if __name__ == "__main__":
    main()
