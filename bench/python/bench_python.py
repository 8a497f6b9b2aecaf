#!/usr/bin/python3
"""The Python module against the C++ facade, side by side in one run.

The figures and what they decided: bench/DECISIONS.md#python-module.

Usage: bench/python/bench_python.py [BUILD]     (BUILD: a build folder with the module, ./build)

1. orvanta.Model(matrix, right_parts) from a 5000 x 5000 numpy matrix against a plain copy of
   that matrix's bytes (numpy.ndarray.copy), per dtype and order, the least of the rounds; and
   against what a C++ host pays for the same model (the library's allocation, which clears every
   cell, and a loop writing the cells: facade_reference allocate).
2. Eight integer models (300 x 300 sensor networks) solved one after the other, then by eight
   Python threads at once: the threads' wall clock against perfect scaling, the larger of the
   sequential sum / 8 and the longest single solve; then the longest of them solved 8 times at
   once, against one solve of it, through the module and through the facade from C++ threads.
3. A solve through orvanta.solve against the same plain facade call (facade_reference time), on
   the test model, a 1000 x 1000 sensor network and a dense 5000 x 5000 model, both variants
   (the sensor network's integer variant to a 2% gap on both sides: it is not proven in minutes).
   Blocks of solves alternate the two sides; the figures are each side's median.
4. SIGINT sent to this process during solves on its main thread: how long after it the solve
   returns (status interrupted).
"""

import concurrent.futures
import os
import pathlib
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "build").resolve()
sys.path.insert(0, str(BUILD / "python"))
import numpy  # noqa: E402
import orvanta  # noqa: E402

REFERENCE = BUILD / "python" / "tests" / "facade_reference"


def facade_seconds(variant, path, gap, repeats):
    command = [REFERENCE, "time", str(repeats), variant, path] + ([str(gap)] if gap else [])
    done = subprocess.run(command, capture_output=True, text=True, check=True)
    return [float(line) for line in done.stdout.split()]


def python_seconds(model, variant, gap):
    start = time.perf_counter()
    orvanta.solve(model, integer=variant == "int", gap=gap)
    return time.perf_counter() - start


def overhead(folder):
    print("3. orvanta.solve against the facade's plain call (median seconds)")
    print(f"   {'model':<22}{'variant':<9}{'solves':>7}{'facade':>11}{'python':>11}{'ratio':>8}")
    # (name, series, solves in a block of each side, blocks): each block of the facade is one
    # process, whose first solve warms it up as the module's first solve warmed up this one.
    # Short blocks, many of them: this shared machine's speed drifts by up to 2x within seconds.
    cases = [("test model", 0, {"float": 20, "int": 10}, 15),
             ("sensor 1000 x 1000", 10, {"float": 5, "int": 1}, 8),
             ("dense 5000 x 5000", 50, {"float": 1, "int": 1}, 3)]
    for name, series, repeats, blocks in cases:
        path = str(folder / "output" / f"WSN_{series:02d}_000.LP")
        model = orvanta.read_lp(path)
        orvanta.solve(model, integer=False)
        for variant in ("float", "int"):
            gap = 0.02 if (series == 10 and variant == "int") else None
            facade, python = [], []
            for _ in range(blocks if gap is None else 3):
                facade += facade_seconds(variant, path, gap, repeats[variant])
                python += [python_seconds(model, variant, gap) for _ in range(repeats[variant])]
            f, p = statistics.median(facade), statistics.median(python)
            label = variant + (" 2%" if gap else "")
            print(f"   {name:<22}{label:<9}{len(python):>7}{f:>11.4f}{p:>11.4f}{p / f:>8.3f}",
                  flush=True)


def least(action, rounds=5):
    """The least seconds of the rounds; what the action made is freed outside the clock."""
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        made = action()
        best = min(best, time.perf_counter() - start)
        del made
    return best


def conversion(folder):
    print("1. orvanta.Model from a 5000 x 5000 matrix against a copy of its bytes (least ms)")
    print(f"   {'dtype':<8}{'order':<7}{'MB':>6}{'copy':>9}{'Model':>9}{'ratio':>8}"
          f"{'vs C++':>10}")
    cells = orvanta.read_lp(folder / "output" / "WSN_50_000.LP").matrix
    parts = numpy.full(5000, 50)
    done = subprocess.run([REFERENCE, "allocate", "5"], capture_output=True, text=True, check=True)
    allocate, filled = (float(v) for v in done.stdout.split())
    print(f"   the library's own SetNbOfRows + SetNbOfColumns (every cell cleared): "
          f"{allocate * 1e3:.1f} ms; with a C++ host's loop over the cells: {filled * 1e3:.1f} ms")
    for dtype in (numpy.bool_, numpy.int8, numpy.int32, numpy.int64):
        for order in ("C", "F"):
            matrix = numpy.array(cells, dtype=dtype, order=order)
            copy = least(lambda: matrix.copy(order="K"))
            build = least(lambda: orvanta.Model(matrix, parts))
            print(f"   {numpy.dtype(dtype).name:<8}{order:<7}{matrix.nbytes / 1e6:>6.0f}"
                  f"{copy * 1e3:>9.1f}{build * 1e3:>9.1f}{build / copy:>8.2f}"
                  f"{build / filled:>10.2f}", flush=True)


def scaling(folder):
    print("2. eight integer solves: one after the other, then eight Python threads (seconds)")
    subprocess.run([REFERENCE, "sensors", folder, "3", "300", "8"], check=True)
    models = [orvanta.read_lp(folder / "output" / f"WSN_03_{e:03d}.LP") for e in range(8)]
    for round_ in range(3):
        alone = [python_seconds(model, "int", None) for model in models]
        start = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            list(pool.map(orvanta.solve, models))
        together = time.perf_counter() - start
        perfect = max(sum(alone) / 8, max(alone))
        print(f"   round {round_ + 1}: sum {sum(alone):.3f}, longest {max(alone):.3f}, "
              f"8 threads {together:.3f}, against perfect scaling {together / perfect:.3f}",
              flush=True)
    # Eight solves of equal work, where perfect scaling is the time of one.
    longest = max(models, key=lambda model: python_seconds(model, "int", None))
    for round_ in range(3):
        one = statistics.median(python_seconds(longest, "int", None) for _ in range(3))
        start = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            list(pool.map(orvanta.solve, [longest] * 8))
        together = time.perf_counter() - start
        print(f"   round {round_ + 1}, the longest model 8 times: one {one:.3f}, "
              f"8 threads {together:.3f}, against perfect scaling {together / one:.3f}", flush=True)
        done = subprocess.run([REFERENCE, "parallel", "8", longest.file], capture_output=True,
                              text=True, check=True)
        one, together = (float(v) for v in done.stdout.split())
        print(f"   the same in C++ (facade_reference parallel): one {one:.3f}, 8 threads "
              f"{together:.3f}, against perfect scaling {together / one:.3f}", flush=True)


def interruption(folder):
    print("4. Ctrl-C: seconds from SIGINT to solve's return, on the main thread")
    sensor = orvanta.read_lp(folder / "output" / "WSN_10_000.LP")
    dense = orvanta.read_lp(folder / "output" / "WSN_50_000.LP")
    runs = [("sensor 1000 x 1000", sensor, True, threads, delay)
            for threads in (1, 4) for delay in (0.5, 5)]
    runs += [("dense 5000 x 5000", dense, integer, 1, 1) for integer in (False, True)]
    for name, model, integer, threads, delay in runs:
        sent = []

        def interrupt():
            sent.append(time.perf_counter())
            os.kill(os.getpid(), signal.SIGINT)

        threading.Timer(delay, interrupt).start()
        result = orvanta.solve(model, integer=integer, threads=threads, time_limit=120)
        late = time.perf_counter() - sent[0]
        print(f"   {name:<20}{'int' if integer else 'float':<7}threads {threads}, after "
              f"{delay:>3} s: {result.status}, returned {late:.3f} s after the signal", flush=True)


def main():
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        (folder / "output").mkdir()
        orvanta.Model.test_model().write_lp(0, 0, folder)
        subprocess.run([REFERENCE, "sensors", folder, "10", "1000", "1"], check=True)
        subprocess.run([REFERENCE, "dense", folder, "50", "5000", "8003"], check=True)
        print(f"orvanta from {orvanta.__file__}, {os.cpu_count()} cores")
        conversion(folder)
        scaling(folder)
        overhead(folder)
        interruption(folder)


if __name__ == "__main__":
    main()
