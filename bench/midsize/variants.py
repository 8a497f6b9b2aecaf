#!/usr/bin/env python3
"""Prints the table of bench/midsize/variants.sh: per model CbcMain1's time (from the earlier run,
and the fresh one beside the variants where it ran), each variant's time and its ratio to
CbcMain1; then per variant, over the given sets of models, the geometric mean of its ratios to
CbcMain1 and to the shipped search, how many models are at most 1.0x of CbcMain1, the models
that go from at most 1.0x (shipped) to above, and every answer that is not CbcMain1's proven
optimum. A capped solve counts at the cap, unproven.
Usage: variants.py [--cap CAP] --labels "shipped A B..." [--subset KEY=FILE]... OUT NAME..."""
import argparse
import math
import os
import re


def facade(path, cap):
    if not os.path.exists(path):
        return None
    text = open(path).read()
    m = re.search(r"([\d.]+)s obj (-?\d+) st (\d+)", text)
    if not m:
        return (cap, -1, False) if "capped" in text else None
    return (float(m.group(1)), int(m.group(2)), m.group(3) == "1")


def cbcmain(path):
    if not os.path.exists(path):
        return None
    m = re.search(r"([\d.]+)s obj (-?\d+) proven (\d)", open(path).read())
    return (float(m.group(1)), int(m.group(2)), m.group(3) == "1") if m else None


def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cap", type=float, default=120)
    parser.add_argument("--labels", required=True)
    parser.add_argument("--subset", action="append", default=[],
                        help="KEY=FILE: a subset of the models for its own means")
    parser.add_argument("out")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    labels = args.labels.split()
    out = args.out
    rows = {}
    head = f"{'model':15} {'Main1':>7} {'fresh':>7}" + "".join(f" {l[:10]:>10}" for l in labels)
    print(head + "   (seconds; ratios to Main1 below each)")
    wrong, capped = [], []
    for name in args.names:
        m = cbcmain(os.path.join(out, name + ".cbcmain.log"))
        fresh = cbcmain(os.path.join(out, name + ".fresh.log"))
        times = {l: facade(os.path.join(out, f"{name}.{l}.log"), args.cap) for l in labels}
        if not m or any(t is None for t in times.values()):
            print(f"{name:15} missing or unreadable log")
            continue
        rows[name] = (m, fresh, times)
        line = f"{name:15} {m[0]:7.3f} " + (f"{fresh[0]:7.3f}" if fresh else f"{'':7}")
        line += "".join(f" {times[l][0]:10.3f}" for l in labels)
        ratio = f"{'':15} {'':7} {'':7}" + "".join(f" {times[l][0] / m[0]:9.2f}x" for l in labels)
        print(line)
        print(ratio)
        for l in labels:
            t = times[l]
            if t[1] == -1:
                capped.append(f"{name} {l}")
            elif not (t[2] and m[2] and t[1] == m[1]):
                wrong.append(f"{name} {l}: obj {t[1]} proven {t[2]} (CbcMain1 {m[1]} proven {m[2]})")
    sets = [("all run", list(rows))]
    for item in args.subset:
        key, path = item.split("=", 1)
        wanted = [n.strip() for n in open(path) if n.strip()]
        sets.append((key, [n for n in wanted if n in rows]))
    for key, names in sets:
        slow = [n for n in names
                if max([rows[n][0][0]] + [rows[n][2][l][0] for l in labels]) >= 1.0]
        print(f"\n{key}: {len(names)} models ({len(slow)} where a side needs >= 1 s)")
        for l in labels:
            r = [rows[n][2][l][0] / rows[n][0][0] for n in names]
            rs = [rows[n][2][l][0] / rows[n][0][0] for n in slow]
            vs = [rows[n][2][l][0] / rows[n][2][labels[0]][0] for n in names]
            within = sum(1 for v in r if v <= 1.0)
            fr = [(n, rows[n][2][l][0] / rows[n][1][0]) for n in names if rows[n][1]]
            fresh = f", {sum(1 for _, v in fr if v <= 1.0)}/{len(fr)} at most 1.0x of the fresh" \
                if fr else ""
            print(f"  {l:12} f/Main1 {geomean(r):.3f} (>=1 s: {geomean(rs):.3f}), "
                  f"/shipped {geomean(vs):.3f}, {within}/{len(names)} at most 1.0x{fresh}")
            if l != labels[0]:
                over = [f"{n} {rows[n][2][labels[0]][0]:.2f}->{rows[n][2][l][0]:.2f}s"
                        f" ({rows[n][2][l][0] / rows[n][0][0]:.2f}x)" for n in names
                        if rows[n][2][labels[0]][0] <= rows[n][0][0] < rows[n][2][l][0]]
                if over:
                    print(f"    from at most 1.0x to above: {', '.join(over)}")
    print("\ncapped (no answer within the cap): " + (", ".join(capped) or "none"))
    print("answers other than CbcMain1's proven optimum: " + ("; ".join(wrong) or "none"))


if __name__ == "__main__":
    main()
