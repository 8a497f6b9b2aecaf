#!/usr/bin/env python3
"""Prints the table of bench/hard/four.sh from its logs: per model, for each facade label given and
the cbc program, objective / bound (P@s: proven at that second), nodes and cores ((user + sys) /
elapsed of /usr/bin/time's last line); then the proven counts and, over the models that a facade
label and the cbc program both prove, the geometric mean of the facade's time over cbc's.
Usage: bench/hard/four.py OUT LABEL... [--threads K]"""
import glob
import math
import os
import re
import sys


def cores(lines):
    for line in reversed(lines):
        m = re.match(r'^([\d.]+) ([\d.]+) ([\d.]+)$', line.strip())
        if m:
            elapsed, user, system = map(float, m.groups())
            return (user + system) / elapsed
    return None


def facade(path):
    """(objective, bound, proof second or None, nodes, cores)."""
    if not os.path.exists(path):
        return None
    lines = open(path, errors='replace').read().splitlines()
    for line in lines:
        m = re.search(r'objective (\S+) bound (\S+) gap \S+ outcome (\d+) ([\d.]+)s nodes (\d+)', line)
        if m:
            proven = float(m.group(4)) if m.group(3) == '1' else None
            return float(m.group(1)), float(m.group(2)), proven, int(m.group(5)), cores(lines)
    return None


def cbc(path):
    """The same for the cbc program (which minimizes -sum x)."""
    if not os.path.exists(path):
        return None
    lines = open(path, errors='replace').read().splitlines()
    best = bound = seconds = None
    nodes = 0
    proven = False
    for line in lines:
        m = re.search(r'Continuous objective value is (\S+)', line)
        if m and bound is None:
            bound = -float(m.group(1))
        m = re.search(r'^Objective value:\s+(\S+)', line)
        if m:
            best = -float(m.group(1))
        m = re.search(r'^Lower bound:\s+(\S+)', line)
        if m:
            bound = -float(m.group(1))
        m = re.search(r'^Enumerated nodes:\s+(\d+)', line)
        if m:
            nodes = int(m.group(1))
        m = re.search(r'^Time \(Wallclock seconds\):\s+(\S+)', line)
        if m:
            seconds = float(m.group(1))
        if 'Result - Optimal solution found' in line:
            proven = True
    if best is None:
        return None
    if proven:
        bound = best
    return best, bound, seconds if proven else None, nodes, cores(lines)


def show(value):
    if value is None:
        return '-'
    objective, bound, proven, nodes, busy = value
    head = f'{objective:.0f} P@{proven:.1f}' if proven is not None else f'{objective:.0f} / {bound:.2f}'
    return f'{head}, {nodes:,}, {busy:.2f}' if busy is not None else f'{head}, {nodes:,}'


def main():
    args = sys.argv[1:]
    threads = 4
    if '--threads' in args:
        k = args.index('--threads')
        threads = int(args[k + 1])
        del args[k:k + 2]
    out, labels = args[0], args[1:]
    names = sorted({os.path.basename(p).split('.')[0] for p in glob.glob(f'{out}/*.t{threads}.log')},
                   key=lambda n: (int(n.split('-')[1].split('@')[0]), n))
    rows = {n: [facade(f'{out}/{n}.{label}.t{threads}.log') for label in labels]
            + [cbc(f'{out}/{n}.cbc.t{threads}.log')] for n in names}
    print('| model | ' + ' | '.join(labels + ['cbc']) + ' |')
    print('|---' * (len(labels) + 2) + '|')
    for n in names:
        print(f'| {n} | ' + ' | '.join(show(v) for v in rows[n]) + ' |')
    print()
    for k, label in enumerate(labels + ['cbc']):
        got = [rows[n][k] for n in names if rows[n][k] is not None]
        proven = sum(1 for v in got if v[2] is not None)
        busy = [v[4] for v in got if v[4] is not None]
        if not busy:
            print(f'{label}: {len(got)} models, {proven} proven')
            continue
        mean = sum(busy) / len(busy)
        print(f'{label}: {len(got)} models, {proven} proven, cores {min(busy):.2f} to {max(busy):.2f}, '
              f'mean {mean:.2f}')
    for k, label in enumerate(labels):
        ratios = [rows[n][k][2] / rows[n][-1][2] for n in names
                  if rows[n][k] and rows[n][-1] and rows[n][k][2] and rows[n][-1][2]]
        if ratios:
            mean = math.exp(sum(math.log(r) for r in ratios) / len(ratios))
            print(f'{label} / cbc on the {len(ratios)} both prove: geometric mean {mean:.2f} '
                  f'(' + ', '.join(f'{r:.2f}' for r in ratios) + ')')


main()
