"""Studies of sensor-network lifetime: the models of orvanta-generate with their parameters, and a
series of them solved on threads into one pandas table, with progress and an honest ETA."""

import concurrent.futures
import csv
import datetime
import math
import os
import pathlib
import platform
import re
import sys
import threading
import time

from . import _orvanta

__all__ = ["SensorModel", "generate", "solve_series", "estimate_left", "manifest_params",
           "run_record"]

# The ranges of orvanta-generate's options.
_RANGES = {
    "series": (0, 99),
    "count": (1, 1000),
    "first": (0, 999),
    "sensors": (1, 5000),
    "covers": (1, 5000),
    "targets": (1, 1000),
    "battery_low": (1, 1000000),
    "battery_high": (1, 1000000),
    "seed": (0, 2**64 - 1),
}
# The manifest's columns that are parameters of a model (file and version are not).
PARAMETERS = ("series", "experiment", "sensors", "covers", "targets", "radius", "battery_low",
              "battery_high", "base_seed", "seed")
_MODEL_NAME = re.compile(r"WSN_(\d\d)_(\d\d\d)\.LP")


class SensorModel(_orvanta.Model):
    """A sensor-network model made by generate: a Model with its name (the LP text file's name,
    WSN_SS_EEE.LP), its parameters (params, the manifest's columns) and, once written, its file."""

    def __init__(self, matrix, right_parts, name, params, file=None):
        super().__init__(matrix, right_parts)
        self.name = name
        self.params = dict(params)
        self._file = file

    @property
    def file(self):
        """The LP text file the model was written to (generate's folder=), or None."""
        return self._file

    def __repr__(self):
        return (f"SensorModel({self.name}: {self.rows} sensors x {self.columns} covers, "
                f"{self.params['targets']} targets, seed {self.params['seed']})")


def _whole(name, value, low=None, high=None):
    if low is None:
        low, high = _RANGES[name]
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise ValueError(f"{name} is {value!r}: it must be {low} to {high}")
    return value


def _write_whole(path, text):
    """Writes the file whole or not at all: a temporary file beside it, then a rename."""
    temporary = path.with_name(f".{path.name}.{os.getpid()}.{threading.get_ident()}.tmp")
    try:
        with open(temporary, "w", encoding="latin-1", newline="") as out:
            out.write(text)
            out.flush()
            os.fsync(out.fileno())
        os.replace(temporary, path)
    finally:
        if temporary.exists():
            temporary.unlink()


def _read_manifest_lines(path):
    """The lines of an earlier manifest of this form by model name; one of another form, or a
    last line without its end (a write cut short), gives nothing to keep."""
    try:
        # Bytes as they are (no line end translated), each one a character.
        text = path.read_bytes().decode("latin-1")
    except FileNotFoundError:
        return {}
    header = _orvanta._manifest_header
    if not text.startswith(header):
        return {}
    lines = {}
    # As orvanta-generate reads it: every piece up to a line end that is not empty.
    for piece in text[len(header):].split("\n")[:-1]:
        if piece:
            lines[piece.split(",", 1)[0]] = piece + "\n"
    return lines


def _write_manifest(path, lines):
    _write_whole(path, _orvanta._manifest_header + "".join(lines[k] for k in sorted(lines)))


def generate(sensors=1000, covers=None, targets=30, radius=None, battery=(1, 20), seed=1,
             series=1, count=1, first=0, folder=None):
    """The sensor-network models of orvanta-generate, with its parameters and its defaults.

    sensors (rows, 1..5000), covers (columns, 1..5000, default: as many as sensors), targets
    (1..1000), radius (the sensing radius as a fraction of the field's side, above 0 and at most
    0.5; default: the disc covers 7.5% of the field), battery (LOW, HIGH), 1 <= LOW <= HIGH <=
    1000000, seed (the base seed, 0..2**64-1), series (0..99), count (1..1000) models numbered
    from first (0..999, the last at most 999).

    Returns a list of SensorModel, the same models orvanta-generate writes for these options, in
    experiment order. Each holds its matrix (4 bytes a cell in the library): for a series of
    large models, write them (folder=) and give solve_series their folder, read one at a time. Writes nothing unless folder is given; then it writes what orvanta-generate
    --folder FOLDER writes: FOLDER/output/WSN_SS_EEE.LP and the manifest WSN_SS.manifest.csv,
    which keeps the lines of the models that this call does not write.
    """
    _whole("sensors", sensors)
    covers = sensors if covers is None else _whole("covers", covers)
    _whole("targets", targets)
    _whole("seed", seed)
    _whole("series", series)
    _whole("count", count)
    _whole("first", first)
    if first + count - 1 > 999:
        raise ValueError(f"first {first} and count {count} go beyond experiment 999")
    try:
        low, high = battery
    except (TypeError, ValueError):
        raise TypeError(f"battery must be a pair (LOW, HIGH), not {battery!r}") from None
    _whole("battery_low", low)
    _whole("battery_high", high, low, 1000000)
    if radius is None:
        radius_squared = _orvanta._default_radius_squared
    else:
        if isinstance(radius, bool) or not isinstance(radius, (int, float)):
            raise TypeError(f"radius must be a number or None, not {type(radius).__name__}")
        if not 0 < radius <= 0.5:
            raise ValueError(f"radius is {radius!r}: it must be above 0 and at most 0.5 "
                             "(a fraction of the field's side)")
        radius_squared = _orvanta._radius_squared(float(radius))

    output = None
    if folder is not None:
        output = pathlib.Path(os.fsdecode(folder)) / "output"
        output.mkdir(parents=True, exist_ok=True)
        manifest_path = output / _orvanta._manifest_file_name(series)
        manifest = _read_manifest_lines(manifest_path)

    models = []
    for experiment in range(first, first + count):
        matrix, right_parts, model_seed, line = _orvanta._sensor_model(
            series, experiment, seed, sensors, covers, targets, radius_squared, low, high)
        name = _orvanta._model_file_name(series, experiment)
        params = {"series": series, "experiment": experiment, "sensors": sensors,
                  "covers": covers, "targets": targets,
                  "radius": _orvanta._radius(radius_squared), "battery_low": low,
                  "battery_high": high, "base_seed": seed, "seed": model_seed}
        model = SensorModel(matrix, right_parts, name, params)
        if output is not None:
            # The manifest describes the files on disk after every step: a model's old line
            # goes before the model is replaced, its new one once the model is in place.
            if name in manifest and manifest[name] != line:
                del manifest[name]
                _write_manifest(manifest_path, manifest)
            model._file = model.write_lp(series, experiment, os.fsdecode(folder))
            if manifest.get(name) != line:
                manifest[name] = line
                _write_manifest(manifest_path, manifest)
        models.append(model)
    if output is not None:
        _write_manifest(manifest_path, manifest)
    return models


def manifest_params(path, cache):
    """The parameters of the model file at path from the manifest beside it, or {}."""
    path = pathlib.Path(os.fsdecode(path))
    match = _MODEL_NAME.fullmatch(path.name)
    if not match:
        return {}
    manifest = path.parent / f"WSN_{match.group(1)}.manifest.csv"
    if manifest not in cache:
        cache[manifest] = {}
        try:
            with open(manifest, encoding="ascii", newline="") as lines:
                for record in csv.DictReader(lines):
                    cache[manifest][record["file"]] = record
        except (OSError, KeyError, UnicodeDecodeError, csv.Error):
            pass
    record = cache[manifest].get(path.name)
    if record is None:
        return {}
    params = {}
    for key in PARAMETERS:
        text = record.get(key)
        if text is None:
            continue
        try:
            params[key] = float(text) if key == "radius" else int(text)
        except ValueError:
            params[key] = text
    return params


def _clock(seconds):
    seconds = int(round(seconds))
    hours, rest = divmod(seconds, 3600)
    minutes, seconds = divmod(rest, 60)
    return f"{hours}:{minutes:02d}:{seconds:02d}" if hours else f"{minutes}:{seconds:02d}"


def estimate_left(done, running, waiting, jobs, cap=None):
    """Seconds until the series ends, or None when nothing tells yet.

    done: (weight, seconds) of the finished models; running: (weight, seconds so far) of the
    models being solved; waiting: the weights of the models not started, in the order they start;
    jobs: the solves side by side; cap: the most seconds one model may take (its time limits), or
    None. A model's seconds are taken to grow as a power of its weight (its size), fitted to the
    finished models and to the running ones that have taken longer than that fit says; before any
    has finished, a model is taken to need its cap.
    """
    def fit(points):
        """(power, scale) of seconds = scale * weight ** power over the points."""
        logs = [(math.log(w), math.log(max(s, 1e-3))) for w, s in points if w > 0]
        xs = [x for x, _ in logs]
        power = 1.0
        if len(set(xs)) > 1:
            mx = sum(xs) / len(xs)
            my = sum(y for _, y in logs) / len(logs)
            slope = sum((x - mx) * (y - my) for x, y in logs) / sum((x - mx) ** 2 for x in xs)
            power = min(max(slope, 0.5), 3.0)
        scale = sum(max(s, 1e-3) / w ** power for w, s in points if w > 0) / max(len(logs), 1)
        return power, scale

    if done:
        power, scale = fit(done)
        # The quick models end first: a running model that has already taken longer than the
        # finished ones say counts with its seconds so far, what it takes at least.
        longer = [(w, s) for w, s in running if w > 0 and s > scale * w ** power]
        if longer:
            power, scale = fit(list(done) + longer)

        def need(weight):
            guess = scale * max(weight, 1) ** power
            return guess if cap is None else min(guess, cap)
    elif cap is not None:
        def need(weight):
            return cap
    else:
        return None
    # List scheduling as the pool does it: each waiting model goes to the first free solver.
    free = sorted(max(need(w) - elapsed, 0.0) for w, elapsed in running)
    free += [0.0] * max(jobs - len(free), 0)
    free.sort()
    for weight in waiting:
        free[0] += need(weight)
        free.sort()
    return max(free) if free else 0.0


class _Progress:
    """What the series shows while it runs: a bar on a terminal or in a notebook, and elsewhere
    (a log file, Slurm, nohup) a plain line every few seconds."""

    def __init__(self, progress, total, every):
        self.total = total
        self.every = every
        self.bar = None
        self.stream = None
        self.last = None
        if progress is False or progress is None:
            return
        stream = sys.stderr if progress is True else progress
        if stream is None:
            return
        interactive = _in_notebook() or (hasattr(stream, "isatty") and stream.isatty())
        if interactive and progress is True:
            try:
                from tqdm.auto import tqdm
            except ImportError:
                tqdm = None
            if tqdm is not None:
                self.bar = tqdm(total=total, file=stream, unit="model", dynamic_ncols=True,
                                bar_format="{l_bar}{bar}| {n_fmt}/{total_fmt} "
                                           "[{elapsed}{postfix}]")
                return
        self.stream = stream

    def show(self, done, left, most=None):
        text = "about ? left" if left is None else f"about {_clock(left)} left"
        if most is not None and left is not None and _clock(most) != _clock(left):
            text += f", at most {_clock(most)}"
        if self.bar is not None:
            self.bar.n = done
            self.bar.set_postfix_str(text, refresh=False)
            self.bar.refresh()
        elif self.stream is not None:
            now = time.monotonic()
            if self.last is None or now - self.last >= self.every:
                self.last = now
                self.stream.write(f"{done} of {self.total} done, {text}\n")
                self.stream.flush()

    def close(self):
        if self.bar is not None:
            self.bar.close()

    def end(self, done, seconds, stopped):
        line = (f"stopped: {done} of {self.total} done in {_clock(seconds)}, their rows kept"
                if stopped else f"{done} of {self.total} done in {_clock(seconds)}")
        if self.bar is not None:
            self.bar.n = done
            self.bar.set_postfix_str("stopped" if stopped else "", refresh=False)
            self.bar.close()
        elif self.stream is not None:
            self.stream.write(line + "\n")
            self.stream.flush()


def _in_notebook():
    shell = sys.modules.get("IPython")
    if shell is None:
        return False
    try:
        return type(shell.get_ipython()).__name__ == "ZMQInteractiveShell"
    except Exception:  # an IPython without a shell running
        return False


def run_record(settings):
    """What a study needs to say how its results were made: command, date, host, versions."""
    built = dict(_orvanta._built_with)
    return {
        "command": " ".join([sys.executable, *sys.argv]) if sys.argv and sys.argv[0] else
                   sys.executable,
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
        "host": platform.node(),
        "platform": platform.platform(),
        "cores": os.cpu_count(),
        "python": platform.python_version(),
        "orvanta": _orvanta.__version__,
        "clp": built["clp"],
        "cbc": built["cbc"],
        **settings,
    }


def solve_series(models, variants=("float", "int"), jobs=1, time_limit=None, node_limit=None,
                 threads=1, gap=None, progress=True, progress_every=5.0):
    """Solves every model in the variants given and returns a pandas DataFrame, one row per model
    in the order given.

    models: Models (generate's SensorModels carry their name and parameters), paths of LP text
        files (read one at a time; their parameters come from the manifest beside them, if any)
        or folders, which stand for their *.LP and *.lp files sorted by name; or one of those.
    variants: "float" (the linear program) and/or "int" (the integer program).
    jobs: models solved side by side, each on a thread of its own with the interpreter released;
        threads: search threads of each integer solve (jobs x threads cores are busy).
    time_limit (seconds), node_limit, gap: the limits of each solve, as in solve(); under a node
        limit the rows are the same on every run.
    progress: True: a bar on a terminal or in a notebook, else a plain line "N of M done, about T
        left" on the standard error every progress_every seconds; a text stream: those lines
        there; False: nothing. The ETA weighs what is left by size, capped by the time limits;
        under a time limit ", at most U" follows: the end if every model took its limits.

    Columns: name, file, the parameters (series ... seed, where known), rows, columns, ones;
    lp_objective, lp_status, lp_seconds, lp_nodes for "float"; ip_objective, ip_status, ip_bound,
    ip_gap (the integer search's own, against its bound), ip_seconds, ip_nodes for "int";
    lp_ip_gap = (lp_objective - ip_objective) / lp_objective with both; then the settings.
    DataFrame.attrs["run"] holds the run record (command, date, host, versions, settings).

    Ctrl-C stops the solves running and returns the rows finished by then (attrs["run"]
    ["stopped"] is True); a second Ctrl-C while they stop raises KeyboardInterrupt.
    """
    import pandas

    variants = tuple(variants)
    if not variants or any(v not in ("float", "int") for v in variants) or \
            len(set(variants)) != len(variants):
        raise ValueError(f"variants is {variants!r}: it must hold 'float' and/or 'int', once each")
    _whole("jobs", jobs, 1, 1024)
    _whole("threads", threads, 1, 256)
    if isinstance(models, (str, bytes, os.PathLike)):
        models = [models]
    items = []
    for item in models:
        if not isinstance(item, _orvanta.Model) and isinstance(item, (str, bytes, os.PathLike)) \
                and os.path.isdir(item):
            # A folder stands for its LP text files, by name, as for orvanta-solve.
            folder = pathlib.Path(os.fsdecode(item))
            items.extend(sorted((p for p in folder.iterdir()
                                 if p.suffix in (".LP", ".lp") and p.is_file()),
                                key=lambda p: p.name))
        else:
            items.append(item)
    cache = {}
    entries = []
    for index, item in enumerate(items):
        if isinstance(item, _orvanta.Model):
            weight = max(item.ones, 1)
        else:
            try:
                path = os.fspath(item)
            except TypeError:
                raise TypeError(f"models[{index}] is a {type(item).__name__}: give Models or "
                                "paths of LP text files") from None
            weight = max(os.path.getsize(path), 1)
        entries.append((index, item, weight))
    cap = None if time_limit is None else len(variants) * float(time_limit)
    stop = threading.Event()

    def halt(*_):
        return stop.is_set()

    def work(index, item):
        started = time.monotonic()
        if isinstance(item, _orvanta.Model):
            model = item
            name = getattr(item, "name", None) or (os.path.basename(item.file) if item.file
                                                   else f"model_{index:04d}")
            params = dict(getattr(item, "params", {}) or {})
            file = item.file
        else:
            file = os.fsdecode(item)
            model = _orvanta.read_lp(item)
            name = os.path.basename(file)
            params = manifest_params(item, cache)
        row = {"name": name, "file": file, **params, "rows": model.rows,
               "columns": model.columns, "ones": model.ones}
        results = {}
        for variant in variants:
            if stop.is_set():
                return None
            results[variant] = _orvanta.solve(model, integer=variant == "int",
                                              time_limit=time_limit, gap=gap, threads=threads,
                                              node_limit=node_limit, progress=halt)
        if any(r.status == "interrupted" for r in results.values()) and stop.is_set():
            return None
        if "float" in results:
            r = results["float"]
            row.update(lp_objective=r.objective, lp_status=r.status, lp_seconds=r.seconds,
                       lp_nodes=r.nodes)
        if "int" in results:
            r = results["int"]
            fields = r.as_dict()
            row.update(ip_objective=r.objective, ip_status=r.status, ip_bound=fields["bound"],
                       ip_gap=fields["gap"], ip_seconds=r.seconds, ip_nodes=r.nodes)
        if "float" in results and "int" in results:
            lp, ip = results["float"], results["int"]
            row["lp_ip_gap"] = ((lp.objective - ip.objective) / lp.objective
                                if lp.status == "optimal" and ip.objective is not None and
                                lp.objective > 0 else None)
        row.update(threads=threads, time_limit=time_limit, node_limit=node_limit, gap_limit=gap,
                   version=_orvanta.__version__)
        return row, time.monotonic() - started

    # The largest first: the pool ends sooner, and the ETA learns the costly sizes early.
    order = sorted(entries, key=lambda e: -e[2])
    shown = _Progress(progress, len(entries), progress_every)
    rows = {}
    done = []
    started = time.monotonic()
    stopped = False
    pool = concurrent.futures.ThreadPoolExecutor(jobs, thread_name_prefix="orvanta-series")
    futures = {}
    try:
        try:
            for index, item, weight in order:
                futures[pool.submit(work, index, item)] = (index, weight)
            running_since = {}
            pending = set(futures)
            while pending:
                finished, pending = concurrent.futures.wait(
                    pending, timeout=0.25, return_when=concurrent.futures.FIRST_COMPLETED)
                now = time.monotonic()
                for future in finished:
                    index, weight = futures[future]
                    answer = future.result()
                    if answer is not None:
                        rows[index], seconds = answer
                        done.append((weight, seconds))
                    running_since.pop(future, None)
                for future in pending:
                    if future.running() and future not in running_since:
                        running_since[future] = now
                waiting = [futures[f][1] for f in pending if f not in running_since]
                waiting.sort(reverse=True)  # the order the pool starts them
                running = [(futures[f][1], now - t) for f, t in running_since.items()]
                left = estimate_left(done, running, waiting, jobs, cap)
                # Under time limits, also the end if every model left took its limits.
                most = None if cap is None else estimate_left([], running, waiting, jobs, cap)
                shown.show(len(rows), left, most)
        except KeyboardInterrupt:
            stopped = True
            stop.set()
            for future in futures:
                future.cancel()
            for future in concurrent.futures.as_completed(futures):
                if future.cancelled():
                    continue
                answer = future.result()
                if answer is not None:
                    index, _ = futures[future]
                    rows[index] = answer[0]
    except BaseException:
        shown.close()
        raise
    finally:
        stop.set()
        pool.shutdown(wait=True, cancel_futures=True)
    seconds = time.monotonic() - started
    shown.end(len(rows), seconds, stopped)
    columns = ["name", "file"] + _orvanta._wide_columns("float" in variants, "int" in variants)
    # The columns the same whatever the rows (none, after an early Ctrl-C): the parameters that
    # some row has after the file, in the manifest's order.
    known = {k for row in rows.values() for k in row}
    columns[2:2] = [k for k in PARAMETERS if k in known]
    table = pandas.DataFrame([rows[i] for i in sorted(rows)], columns=columns)
    table.attrs["run"] = run_record({
        "variants": list(variants), "jobs": jobs, "threads": threads,
        "time_limit": time_limit, "node_limit": node_limit, "gap_limit": gap,
        "models": len(entries), "solved": len(rows), "seconds": round(seconds, 3),
        "stopped": stopped})
    return table
