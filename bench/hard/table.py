#!/usr/bin/env python3
"""Prints the tables of bench/hard/run.sh from its logs: per model, thread count and solver, the best
objective and bound at 60 s and at 300 s, and whether it was proven optimal."""
import glob
import math
import os
import re
import sys


def facade(path):
    """(objective, bound, proven) at the end of one run."""
    if not os.path.exists(path):
        return None
    for line in open(path):
        m = re.search(r'objective (\S+) bound (\S+) gap \S+ outcome (\d+)', line)
        if m:
            return float(m.group(1)), float(m.group(2)), m.group(3) == '1'
    return None


def cbc(path):
    """The same for the cbc program (which minimizes -sum x), at 60 s from its log lines and at
    the end."""
    best = bound = None
    best60 = bound60 = None
    proven = False
    if not os.path.exists(path):
        return None, None
    for line in open(path, errors='replace'):
        m = re.search(r'Continuous objective value is (\S+)', line)
        if m:
            bound = bound60 = -float(m.group(1))
        m = re.search(r'Integer solution of (\S+) found .*\(([\d.]+) seconds\)', line)
        if m and float(m.group(2)) <= 60:
            best60 = max(best60 or -math.inf, -float(m.group(1)))
        m = re.search(r'best possible (\S+) \(([\d.]+) seconds\)', line)
        if m and float(m.group(2)) <= 60:
            bound60 = -float(m.group(1))
        m = re.search(r'Search completed - best objective (\S+), took .*\(([\d.]+) seconds\)', line)
        if m and float(m.group(2)) <= 60:
            bound60 = -float(m.group(1))
        m = re.search(r'^Objective value:\s+(\S+)', line)
        if m:
            best = -float(m.group(1))
        m = re.search(r'^Lower bound:\s+(\S+)', line)
        if m:
            bound = -float(m.group(1))
        if 'Result - Optimal solution found' in line:
            proven = True
    if proven:
        bound = best
    at60 = (best60, bound60, best60 is not None and bound60 == best60)
    return at60 if best60 is not None else None, (best, bound, proven)


def show(value):
    if value is None or value[0] is None:
        return '-'
    objective, bound, proven = value
    return f'{objective:.0f} / {bound:.2f}' + (' proven' if proven else '')


out = sys.argv[1] if len(sys.argv) > 1 else 'bench-hard'
names = sorted({os.path.basename(p).split('.')[0] for p in glob.glob(f'{out}/*.facade.*.log')},
               key=lambda n: (int(n.split('-')[1].split('@')[0]), n))
for threads in (1, 4):
    print(f'\n{threads} thread{"s" if threads > 1 else ""} (objective / bound):\n')
    print('| model | facade 60 s | cbc 60 s | facade 300 s | cbc 300 s |')
    print('|---|---|---|---|---|')
    for name in names:
        f60 = facade(f'{out}/{name}.facade.t{threads}.s60.log')
        f300 = facade(f'{out}/{name}.facade.t{threads}.s300.log')
        c60, c300 = cbc(f'{out}/{name}.cbc.t{threads}.log')
        print(f'| {name} | {show(f60)} | {show(c60)} | {show(f300)} | {show(c300)} |')
