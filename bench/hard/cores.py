#!/usr/bin/env python3
"""The cores busy over time of the facade's solves, from /proc.
  cores.py record FILE            every second, a line per running `bench_facade bounded` solve:
                                  time, pid, the program's path, its CPU ticks (user + sys), args
                                  (until FILE.stop exists)
  cores.py show FILE NAME [W]     per solve of model NAME, the cores busy in each W-second window
                                  (default 5), as "end second:cores" from the solve's first sample
"""
import collections
import os
import sys
import time


def record(path):
    tick = os.sysconf('SC_CLK_TCK')
    with open(path, 'a', buffering=1) as out:
        while not os.path.exists(path + '.stop'):
            now = time.time()
            for pid in filter(str.isdigit, os.listdir('/proc')):
                try:
                    with open(f'/proc/{pid}/cmdline', 'rb') as f:
                        args = [a.decode(errors='replace') for a in f.read().split(b'\0') if a]
                    if not args or not args[0].endswith('bench_facade') or 'bounded' not in args:
                        continue
                    with open(f'/proc/{pid}/stat') as f:
                        fields = f.read().rsplit(')', 1)[1].split()
                    ticks = int(fields[11]) + int(fields[12])
                    out.write(f'{now:.2f} {pid} {args[0]} {ticks / tick:.2f} {" ".join(args[1:])}\n')
                except (OSError, IndexError, ValueError):
                    pass
            time.sleep(1)


def show(path, name, window):
    solves = collections.defaultdict(list)
    with open(path) as f:
        for line in f:
            when, pid, program, seconds, *args = line.split()
            if args and args[-1] == name:
                solves[(pid, program, ' '.join(args))].append((float(when), float(seconds)))
    for (pid, program, args), samples in solves.items():
        start, last = samples[0][0], samples[0]
        cells = []
        for when, seconds in samples[1:]:
            if when - last[0] >= window - 0.01:
                cells.append(f'{when - start:.0f}:{(seconds - last[1]) / (when - last[0]):.2f}')
                last = (when, seconds)
        print(f'{program} {args} (pid {pid})')
        print('  ' + ' '.join(cells))


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == 'record':
        record(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == 'show':
        show(sys.argv[2], sys.argv[3], float(sys.argv[4]) if len(sys.argv) > 4 else 5)
    else:
        sys.exit(__doc__)


main()
