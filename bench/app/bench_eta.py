"""The time left that orvanta-solve's plain progress lines say, against the time that was in fact
left and against an even share per input, on a series sorted small first.

    python3 bench/app/bench_eta.py BUILD_DIR
"""
import pathlib
import re
import subprocess
import sys
import tempfile
import time


def seconds(clock):
    parts = [int(p) for p in clock.split(":")]
    return sum(p * 60 ** k for k, p in enumerate(reversed(parts)))


def main(build):
    build = pathlib.Path(build).resolve()
    with tempfile.TemporaryDirectory() as folder:
        for sensors in (100, 300, 500, 700):
            subprocess.run([build / "generate/orvanta-generate", "--sensors", str(sensors),
                            "--targets", "30", "--count", "2", "--series", str(sensors // 100),
                            "--folder", folder], check=True)
        start = time.monotonic()
        run = subprocess.Popen([build / "app/orvanta-solve", "--int", "--time-limit", "20",
                                "--csv", f"{folder}/eta.csv", f"{folder}/output"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        lines = [(time.monotonic() - start, line.strip()) for line in run.stderr]
        run.wait()
        end = time.monotonic() - start
    print(f"{'elapsed':>8} {'done':>6} {'ETA':>6} {'at most':>8} {'even share':>11} "
          f"{'in fact left':>13}")
    for at, line in lines:
        match = re.match(r"(\d+) of (\d+) done, (?:about (\S+) left)?(?:, )?(?:at most (\S+))?",
                         line)
        if not match:
            continue
        done, total = int(match.group(1)), int(match.group(2))
        eta = seconds(match.group(3)) if match.group(3) else None
        most = seconds(match.group(4)) if match.group(4) else None
        even = at / done * (total - done) if done else None
        print(f"{at:8.1f} {done:>3}/{total:<2} {eta if eta is not None else '':>6} "
              f"{most if most is not None else '':>8} "
              f"{f'{even:.1f}' if even is not None else '':>11} {end - at:13.1f}")
    print(f"run: {end:.1f} s")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build")
