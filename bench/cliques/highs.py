#!/usr/bin/python3
"""HiGHS (scipy.optimize.milp, Debian python3-scipy) on the bench's models, one at a time: the
rows come from `bench_cliques rows NAME`; the time is milp's alone (the model built before).

Usage: /usr/bin/python3 bench/cliques/highs.py BENCH_DIR SECONDS NAME...
"""
import subprocess
import sys
import time

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, milp
from scipy.sparse import csr_matrix


def solve(bench, seconds, name):
    text = subprocess.run([f"{bench}/bench_cliques", "rows", name], check=True,
                          capture_output=True, text=True).stdout.split("\n")
    columns, rows = map(int, text[0].split())
    data, indices, starts, upper = [], [], [0], []
    for line in text[1:1 + rows]:
        parts = list(map(int, line.split()))
        upper.append(parts[0])
        indices.extend(parts[1:])
        data.extend([1.0] * (len(parts) - 1))
        starts.append(len(indices))
    matrix = csr_matrix((data, indices, starts), shape=(rows, columns))
    start = time.perf_counter()
    result = milp(c=-np.ones(columns), integrality=np.ones(columns),
                  bounds=Bounds(0, np.inf),
                  constraints=LinearConstraint(matrix, -np.inf, np.array(upper, dtype=float)),
                  options={"time_limit": seconds, "disp": False})
    elapsed = time.perf_counter() - start
    objective = -result.fun if result.x is not None else float("nan")
    bound = -getattr(result, "mip_dual_bound", float("nan"))
    print(f"{name:<22} {elapsed:8.3f}s obj {objective:.0f} bound {bound:.0f} "
          f"proven {1 if result.status == 0 else 0}", flush=True)


def main():
    bench, seconds = sys.argv[1], float(sys.argv[2])
    for name in sys.argv[3:]:
        solve(bench, seconds, name)


if __name__ == "__main__":
    main()
