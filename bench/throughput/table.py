# The rates of bench/throughput/pair.sh's logs: per model, the cbc program's whole tree (from its
# log: the nodes over the seconds from the last "After 0 nodes" line to the end), and for the
# facade's short search and its search at the bound the nodes over the tree's seconds less the
# waits at the gate, the same with treeDiving=0, and the cbc program on the same problem.
# Usage: python3 bench/throughput/table.py OUT MODEL...
import re, sys, glob, os
def cbc_tree(path):
    t0 = end = nodes = None; iters = 0
    for line in open(path, errors='replace'):
        m = re.match(r'Cbc0010I After 0 nodes.*\(([\d.]+) seconds\)', line)
        if m: t0 = float(m.group(1))
        m = re.match(r'Cbc000[15]I .* took (\d+) iterations and (\d+) nodes \(([\d.]+) seconds\)', line)
        if m: iters, nodes, end = int(m.group(1)), int(m.group(2)), float(m.group(3))
    if t0 is None or end is None or end <= t0: return None
    return nodes, end - t0, iters
def facade(path):
    out = {}
    for line in open(path, errors='replace'):
        if not line.startswith('TT ') or line.startswith('TT nbh'): continue
        f = line.split(); kv = dict(zip(f[2::2], f[3::2]))
        n = int(kv['nodes']); t = float(kv['tree']) - float(kv['handler'])
        kind = f[1].split('-t')[0]
        if n >= 100 and (kind not in out or n > out[kind][1]): out[kind] = (f[1], n, t, int(kv['iters']), kv['rows'] + 'x' + kv['cols'])
    return out
for m in sys.argv[2:]:
    d = sys.argv[1] + '/' + m
    c = cbc_tree(d + '/cbc.log')
    crate = c[0] / c[1] if c else 0
    fa = facade(d + '/facade.log'); fb = facade(d + '/facade-nodive.log')
    print(f"{m}: cbc whole tree {c[0] if c else '-'} nodes {c[1] if c else 0:.2f} s {crate:.0f}/s")
    for kind, (label, n, t, it, size) in fa.items():
        r = n / t
        nb = fb.get(kind)
        rb = nb[1] / nb[2] if nb else 0
        la = cbc_tree(f"{d}/like-{label}-asfacade.log"); ld = cbc_tree(f"{d}/like-{label}-default.log")
        lar = la[0] / la[1] if la else 0; ldr = ld[0] / ld[1] if ld else 0
        print(f"  {kind} {size} {n} nodes {t:.2f} s: {r:.0f}/s ({it/n:.1f} it/node) | nodive {nb[1] if nb else '-'} nodes {rb:.0f}/s | cbc same problem asfacade {la[0] if la else '-'} {lar:.0f}/s ({la[2]/la[0] if la else 0:.1f} it/node) default {ldr:.0f}/s | ratios cbc-whole/facade {crate/r:.2f} asfacade/facade {lar/r if r else 0:.2f} asfacade/nodive {lar/rb if rb else 0:.2f}")
