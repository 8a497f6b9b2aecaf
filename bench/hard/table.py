#!/usr/bin/env python3
"""Prints the table of bench/hard/run.sh from its logs: per model and solver, the best objective
and bound at 60 s and at 300 s, and whether it was proven optimal."""
import glob
import math
import os
import re
import sys


def facade(path):
    """(objective, bound, proven) at the mark (60 s) and at the end."""
    mark = end = None
    if not os.path.exists(path):
        return None, None
    for line in open(path):
        m = re.search(r'at 60s: objective (\S+) bound (\S+)', line)
        if m:
            mark = (float(m.group(1)), float(m.group(2)), False)
        m = re.search(r'objective (\S+) bound (\S+) gap \S+ outcome (\d+)', line)
        if m:
            end = (float(m.group(1)), float(m.group(2)), m.group(3) == '1')
    return mark or end, end


def cbc(path):
    """The same for the cbc program (which minimizes -sum x): at 60 s from its log lines."""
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
    end = (best, bound, proven)
    return (best60, bound60, proven and best == best60 and bound60 == best) if best60 else end, end


def show(value):
    if value is None or value[0] is None:
        return '-'
    objective, bound, proven = value
    return f'{objective:.0f} / {bound:.2f}' + (' proven' if proven else '')


out = sys.argv[1] if len(sys.argv) > 1 else 'bench-hard'
print('| model | facade 1 thread 60 s | cbc 1 thread 60 s | facade 1 thread 300 s | '
      'cbc 1 thread 300 s | facade 4 threads 60 s | cbc 4 threads 60 s |')
print('|---|---|---|---|---|---|---|')
names = sorted({os.path.basename(p).split('.')[0] for p in glob.glob(f'{out}/*.facade.t1.log')},
               key=lambda n: (int(n.split('-')[1].split('@')[0]), n))
for name in names:
    f1 = facade(f'{out}/{name}.facade.t1.log')
    c1 = cbc(f'{out}/{name}.cbc.t1.log')
    f4 = facade(f'{out}/{name}.facade.t4.log')
    c4 = cbc(f'{out}/{name}.cbc.t4.log')
    print(f'| {name} | {show(f1[0])} | {show(c1[0])} | {show(f1[1])} | {show(c1[1])} | '
          f'{show(f4[1])} | {show(c4[1])} |')
