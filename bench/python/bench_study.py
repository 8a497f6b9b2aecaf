"""The study's series: solve_series on 1, 2 and 4 jobs, and how its ETA compares with the time
that was in fact left. Usage: /usr/bin/python3 bench/python/bench_study.py BUILD [SIZES...]"""

import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(sys.argv[1]) / "python"))
import orvanta  # noqa: E402

SIZES = [int(s) for s in sys.argv[2:]] or [300, 400, 500]
COUNT, TARGETS, LIMIT = 6, 20, 5


class Recorder:
    """Keeps each progress line with the second it came."""

    def __init__(self):
        self.start = time.monotonic()
        self.lines = []

    def write(self, text):
        if text.strip():
            self.lines.append((time.monotonic() - self.start, text.strip()))

    def flush(self):
        pass


def clock(text):
    minutes, seconds = text.split(":")[-2:]
    return 60 * int(minutes) + int(seconds)


models = [m for series, sensors in enumerate(SIZES, 1)
          for m in orvanta.generate(sensors=sensors, targets=TARGETS, count=COUNT, series=series)]
print(f"{len(models)} models, sizes {SIZES}, {TARGETS} targets, time limit {LIMIT} s, both variants")
print("jobs   seconds   speed-up   optimal")
first = None
for jobs in (1, 2, 4):
    recorder = Recorder()
    table = orvanta.solve_series(models, jobs=jobs, time_limit=LIMIT, progress=recorder,
                                 progress_every=1)
    total = recorder.lines[-1][0]
    first = first or total
    print(f"{jobs:4d} {total:9.1f} {first / total:10.2f} {(table.ip_status == 'optimal').sum():9d}")
    if jobs == 2:
        estimates = [(at, clock(line.split("about ")[1].split(" left")[0]),
                      clock(line.split("at most ")[1]) if "at most" in line else None)
                     for at, line in recorder.lines if "about" in line and "?" not in line]
        trajectory = [(at, eta, most, total - at) for at, eta, most in estimates]
        total_at_two = total
print("ETA at 2 jobs: share of the run, ETA, at most, time in fact left (s)")
for at, eta, most, left in trajectory[::max(len(trajectory) // 10, 1)]:
    most = "" if most is None else f"{most:5.0f}"
    print(f"  {at / total_at_two:5.0%}  {eta:5.0f}  {most:>5}  {left:6.1f}")
