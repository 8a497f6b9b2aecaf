#!/usr/bin/env python3
"""Prints the mid-size benchmark's table from the logs of bench/midsize/run.sh: per model the
times to the proven optimum of the facade (and of the base tree's facade, if it ran), of CbcMain1
in the library and of the cbc program, the facade's ratios to both, the geometric means over all
models and over those where either side needs a second or more, and the five largest ratios to
CbcMain1. A solve that reached the cap (CAP seconds, run.sh's) counts at the cap, unproven; a
model that neither CbcMain1 nor the cbc program proves within the cap is shown but left out of
the means (no side solves it in reasonable time).
Usage: table.py [--cap CAP] OUT NAME..."""
import argparse
import math
import os
import re
import sys


def facade(path, cap):
    """(seconds, objective, proven) from a bench_facade speed line; the cap for a capped run."""
    if not os.path.exists(path):
        return None
    text = open(path).read()
    m = re.search(r"([\d.]+)s obj (-?\d+) st (\d+)", text)
    if not m and "capped" in text:
        return (cap, -1, False)
    return (float(m.group(1)), int(m.group(2)), m.group(3) == "1") if m else None


def cbcmain(path):
    if not os.path.exists(path):
        return None
    m = re.search(r"([\d.]+)s obj (-?\d+) proven (\d)", open(path).read())
    return (float(m.group(1)), int(m.group(2)), m.group(3) == "1") if m else None


def cbc(path):
    if not os.path.exists(path):
        return None
    text = open(path).read()
    seconds = re.search(r"elapsed ([\d.]+)", text)
    value = re.search(r"Objective value:\s+(-?[\d.]+)", text)
    proven = "Result - Optimal solution found" in text
    if not seconds or not value:
        return None
    return (float(seconds.group(1)), round(abs(float(value.group(1)))), proven)


def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def summary(key, values, slow):
    """The geometric means of one ratio over all models and over the slow ones."""
    if not values:
        return
    over = [name for name, v in values if v > 1.0]
    print(f"geometric mean {key}: {geomean([v for _, v in values]):.3f} over {len(values)} "
          f"models, {len(over)} above 1.0x, largest {max(v for _, v in values):.2f}x")
    kept = [v for name, v in values if name in slow]
    if kept:
        print(f"geometric mean {key} where either side needs >= 1 s: {geomean(kept):.3f} over "
              f"{len(kept)} models")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cap", type=float, default=300)
    parser.add_argument("out")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    out, names, cap = args.out, args.names, args.cap
    has_base = any(os.path.exists(os.path.join(out, n + ".base.log")) for n in names)
    head = f"{'model':16} {'facade':>8}"
    head += f" {'base':>8}" if has_base else ""
    head += f" {'CbcMain1':>8} {'cbc':>8} {'f/Main1':>8} {'f/cbc':>8}"
    head += f" {'b/Main1':>8} {'b/cbc':>8}" if has_base else ""
    print(head)
    ratios = {"f/Main1": [], "f/cbc": [], "b/Main1": [], "b/cbc": []}
    slow = set()
    for name in names:
        f = facade(os.path.join(out, name + ".facade.log"), cap)
        b = facade(os.path.join(out, name + ".base.log"), cap) if has_base else None
        m = cbcmain(os.path.join(out, name + ".cbcmain.log"))
        c = cbc(os.path.join(out, name + ".cbc.log"))
        if not f or not m or not c or (has_base and not b):
            print(f"{name:16} missing or unreadable log")
            continue
        answers = {f[1], m[1], c[1]} | ({b[1]} if b else set())
        proven = f[2] and m[2] and c[2] and (b[2] if b else True)
        line = f"{name:16} {f[0]:8.3f}"
        line += f" {b[0]:8.3f}" if b else ""
        line += f" {m[0]:8.3f} {c[0]:8.3f} {f[0] / m[0]:8.2f} {f[0] / c[0]:8.2f}"
        line += f" {b[0] / m[0]:8.2f} {b[0] / c[0]:8.2f}" if b else ""
        if len(answers) != 1 or not proven:
            line += f"  differ: {sorted(answers)} proven {proven}"
        if not m[2] and not c[2]:
            print(line + "  (left out of the means: CBC proves it in neither run)")
            continue
        print(line)
        if max(f[0], m[0], c[0], b[0] if b else 0) >= 1.0:
            slow.add(name)
        ratios["f/Main1"].append((name, f[0] / m[0]))
        ratios["f/cbc"].append((name, f[0] / c[0]))
        if b:
            ratios["b/Main1"].append((name, b[0] / m[0]))
            ratios["b/cbc"].append((name, b[0] / c[0]))
    for key, values in ratios.items():
        summary(key, values, slow)
    worst = sorted(ratios["f/Main1"], key=lambda item: -item[1])[:5]
    print("worst five f/Main1: " + ", ".join(f"{name} {v:.2f}x" for name, v in worst))


if __name__ == "__main__":
    main()
