"""The study's calls: generate against orvanta-generate, solve_series against single solves, the
parameters carried from the generator to the table, progress and its ETA, and Ctrl-C."""

import io
import os
import pathlib
import re
import signal
import subprocess

import pandas
import pytest

import orvanta
from orvanta import study

BINARY_DIR = os.environ.get("ORVANTA_BINARY_DIR", "")
GENERATE = pathlib.Path(BINARY_DIR) / "generate" / "orvanta-generate"


def files_of(folder):
    return {p.relative_to(folder).as_posix(): p.read_bytes()
            for p in sorted(folder.rglob("*")) if p.is_file()}


# Guards against two generators: the module's models and manifest are orvanta-generate's, byte
# for byte, for defaults and for every option given.
@pytest.mark.skipif(not GENERATE.is_file(), reason="orvanta-generate is not built here")
@pytest.mark.parametrize("options, arguments", [
    ({}, []),
    ({"sensors": 60, "covers": 45, "targets": 7, "radius": 0.21, "battery": (3, 9),
      "seed": 2**64 - 1, "series": 99, "count": 3, "first": 997},
     ["--sensors", "60", "--covers", "45", "--targets", "7", "--radius", "0.21", "--battery",
      "3-9", "--seed", str(2**64 - 1), "--series", "99", "--count", "3", "--first", "997"]),
    ({"sensors": 30, "radius": 0.0001, "series": 0}, ["--sensors", "30", "--radius", "0.0001",
                                                     "--series", "0"]),
])
def test_generate_writes_what_orvanta_generate_writes(tmp_path, options, arguments):
    models = orvanta.generate(**options, folder=tmp_path / "module")
    subprocess.run([GENERATE, *arguments, "--folder", tmp_path / "program"], check=True)
    assert files_of(tmp_path / "module") == files_of(tmp_path / "program")
    for model in models:
        read = orvanta.read_lp(model.file)
        assert (read.matrix == model.matrix).all()
        assert (read.right_parts == model.right_parts).all()
        assert pathlib.Path(model.file).name == model.name


# Guards against two readers of an earlier manifest: after a rerun, the module's manifest is the
# program's, byte for byte, also with odd lines (a carriage return, a blank, a cut last line).
@pytest.mark.skipif(not GENERATE.is_file(), reason="orvanta-generate is not built here")
def test_a_rerun_keeps_the_manifest_as_orvanta_generate_does(tmp_path):
    earlier = (orvanta._orvanta._manifest_header + "WSN_02_005.LP,kept\r\n" +
               "WSN_02_001.LP,an older line\n \n\nWSN_02_009.LP,cut short")
    for side in ("module", "program"):
        (tmp_path / side / "output").mkdir(parents=True)
        (tmp_path / side / "output" / "WSN_02.manifest.csv").write_bytes(earlier.encode())
    orvanta.generate(sensors=30, targets=4, series=2, count=2, folder=tmp_path / "module")
    subprocess.run([GENERATE, "--sensors", "30", "--targets", "4", "--series", "2", "--count", "2",
                    "--folder", tmp_path / "program"], check=True)
    assert files_of(tmp_path / "module") == files_of(tmp_path / "program")
    text = (tmp_path / "module" / "output" / "WSN_02.manifest.csv").read_bytes()
    lines = text.split(b"\n")
    assert lines[1] == b" " and lines[4] == b"WSN_02_005.LP,kept\r" and lines[5] == b""
    assert lines[2].startswith(b"WSN_02_000.LP,2,0,30,30,4,")
    assert lines[3].startswith(b"WSN_02_001.LP,2,1,30,30,4,") and b"cut short" not in text


# Guards against parameters lost on the way: every model carries the manifest's line as a dict,
# and writes nothing without a folder.
def test_models_carry_their_parameters_and_write_nothing(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    models = orvanta.generate(sensors=40, targets=5, battery=(2, 4), seed=9, series=3, count=2,
                              first=5)
    assert list(tmp_path.iterdir()) == []
    assert [m.name for m in models] == ["WSN_03_005.LP", "WSN_03_006.LP"]
    assert models[0].params == {
        "series": 3, "experiment": 5, "sensors": 40, "covers": 40, "targets": 5,
        "radius": pytest.approx(0.1545096805), "battery_low": 2, "battery_high": 4,
        "base_seed": 9, "seed": models[0].params["seed"]}
    assert models[0].params["seed"] != models[1].params["seed"]
    assert models[0].file is None and models[0].rows == 40 and models[0].columns == 40
    assert set(models[0].right_parts) <= {2, 3, 4}


# Guards against a rerun that drops the other models' lines: the manifest keeps them and updates
# the rewritten model's line.
def test_a_rerun_of_one_model_keeps_the_manifest_lines(tmp_path):
    orvanta.generate(sensors=20, targets=4, series=4, count=3, folder=tmp_path)
    manifest = tmp_path / "output" / "WSN_04.manifest.csv"
    before = manifest.read_text().splitlines()
    orvanta.generate(sensors=25, targets=4, series=4, first=1, folder=tmp_path)
    after = manifest.read_text().splitlines()
    assert len(after) == 4
    assert after[0] == before[0] and after[1] == before[1] and after[3] == before[3]
    assert after[2].startswith("WSN_04_001.LP,4,1,25,25,4,")
    assert sorted(p.name for p in manifest.parent.iterdir()) == [
        "WSN_04.manifest.csv", "WSN_04_000.LP", "WSN_04_001.LP", "WSN_04_002.LP"]


@pytest.mark.parametrize("options, error, words", [
    ({"sensors": 0}, ValueError, "sensors is 0: it must be 1 to 5000"),
    ({"covers": 5001}, ValueError, "covers is 5001"),
    ({"targets": 1.5}, TypeError, "targets must be an int"),
    ({"radius": 0.6}, ValueError, "radius is 0.6"),
    ({"radius": 0}, ValueError, "radius is 0"),
    ({"battery": (5, 4)}, ValueError, "battery_high is 4: it must be 5 to 1000000"),
    ({"battery": 3}, TypeError, "battery must be a pair"),
    ({"seed": -1}, ValueError, "seed is -1"),
    ({"series": 100}, ValueError, "series is 100"),
    ({"first": 999, "count": 2}, ValueError, "go beyond experiment 999"),
    ({"count": True}, TypeError, "count must be an int"),
])
def test_generate_refuses_what_orvanta_generate_refuses(options, error, words):
    with pytest.raises(error, match=re.escape(words)):
        orvanta.generate(**options)


def stable(table):
    return table.drop(columns=[c for c in table if c.endswith("_seconds")])


# Guards against a series that differs from its solves: under a node limit, solve_series on three
# threads gives each model what single solve calls give (objectives, statuses, nodes, bounds),
# in the order given, and the same rows on a second run.
def test_solve_series_matches_single_solves_under_a_node_limit(hard_model_file):
    models = orvanta.generate(sensors=120, targets=15, count=3, seed=4)
    items = [*models, hard_model_file]
    table = orvanta.solve_series(items, jobs=3, node_limit=30, progress=False)
    assert list(table["name"]) == [m.name for m in models] + [hard_model_file.name]
    for row, item in zip(table.to_dict("records"), [*models, orvanta.read_lp(hard_model_file)]):
        lp = orvanta.solve(item, integer=False)
        ip = orvanta.solve(item, node_limit=30)
        assert (row["lp_objective"], row["lp_status"]) == (lp.objective, lp.status)
        assert (row["ip_objective"], row["ip_status"], row["ip_nodes"]) == \
            (ip.objective, ip.status, ip.nodes)
        assert row["ip_bound"] == pytest.approx(ip.bound)
        assert row["lp_ip_gap"] == pytest.approx((lp.objective - ip.objective) / lp.objective)
    assert table["ip_status"].iloc[-1] == "node_limit"
    again = orvanta.solve_series(items, jobs=2, node_limit=30, progress=False)
    pandas.testing.assert_frame_equal(stable(again), stable(table))


# Guards against results apart from their parameters: generated models, and files or their
# folder with the manifest beside them, bring the parameters into the table, with the run record.
def test_parameters_reach_the_table(tmp_path):
    models = orvanta.generate(sensors=50, targets=6, series=7, count=2, seed=3, folder=tmp_path)
    for items in (models, [m.file for m in models], tmp_path / "output", str(tmp_path)
                  + "/output"):
        table = orvanta.solve_series(items, variants=("int",), progress=False)
        for key in study.PARAMETERS:
            assert list(table[key]) == [m.params[key] for m in models], key
        assert "lp_objective" not in table and "lp_ip_gap" not in table
    run = table.attrs["run"]
    assert run["variants"] == ["int"] and run["models"] == run["solved"] == 2
    assert {"command", "date", "host", "orvanta", "clp", "cbc", "threads"} <= set(run)
    assert run["clp"] != "unknown" and run["cbc"] != "unknown"


# Guards against a silent log under nohup or Slurm: a stream that is no terminal gets plain
# "N of M done, about T left" lines and a last line with the total time.
def test_plain_progress_lines_on_a_non_terminal():
    stream = io.StringIO()
    models = orvanta.generate(sensors=60, targets=8, count=3)
    orvanta.solve_series(models, progress=stream, progress_every=0, time_limit=30)
    lines = stream.getvalue().splitlines()
    assert len(lines) >= 2
    assert all(re.fullmatch(r"[0-3] of 3 done, about \d+:\d\d left(, at most \d+:\d\d)?", line)
               for line in lines[:-1]), lines
    assert re.fullmatch(r"3 of 3 done in \d+:\d\d", lines[-1])


# Guards against lines that tell less than they know: the ETA as M:SS or H:MM:SS, "?" before it
# is known, and the end if every model took its limits where that differs.
@pytest.mark.parametrize("done, left, most, line", [
    (0, None, None, "0 of 3 done, about ? left"),
    (1, 65.4, 200, "1 of 3 done, about 1:05 left, at most 3:20"),
    (2, 3725, 3725.2, "2 of 3 done, about 1:02:05 left"),
])
def test_the_progress_line(done, left, most, line):
    stream = io.StringIO()
    study._Progress(stream, 3, 0).show(done, left, most)
    assert stream.getvalue() == line + "\n"


# Guards against an ETA that takes models as equal: it weighs what is left by size, fitted to
# what is done and to running models that take longer, caps it by the time limits and shares it
# among the jobs.
@pytest.mark.parametrize("done, running, waiting, jobs, cap, expected", [
    ([], [], [10], 1, None, None),
    ([], [(4, 1.0)], [4, 4], 2, 10.0, 19.0),
    ([(1, 2.0)], [], [10, 10], 1, None, 40.0),
    ([(1, 1.0), (4, 16.0)], [], [2], 1, None, 4.0),
    ([(1, 1.0), (4, 16.0)], [], [2], 1, 3.0, 3.0),
    ([(2, 2.0)], [(2, 0.5)], [2, 2, 2], 2, None, 4.0),
    ([(2, 2.0)], [(2, 5.0)], [], 1, None, 0.0),
    ([(2, 2.0)], [(2, 6.0)], [2], 2, None, 4.0),
])
def test_the_eta_weighs_what_is_left(done, running, waiting, jobs, cap, expected):
    left = study.estimate_left(done, running, waiting, jobs, cap)
    assert left == (None if expected is None else pytest.approx(expected))


class InterruptAfter(io.StringIO):
    """A progress stream that sends this process SIGINT once a line says enough models are
    done: Ctrl-C at a known point of the series, without a timer."""

    def __init__(self, done):
        super().__init__()
        self.done = done
        self.sent = False

    def write(self, text):
        if not self.sent and text.startswith(f"{self.done} of "):
            self.sent = True
            os.kill(os.getpid(), signal.SIGINT)
        return super().write(text)


# Guards against Ctrl-C losing the finished rows or waiting for a search that may run for
# minutes: the two small models' rows come back, the hard model's solve is stopped.
def test_ctrl_c_keeps_the_finished_rows(hard_model_file):
    small = orvanta.generate(sensors=50, targets=6, count=2)
    stream = InterruptAfter(2)
    table = orvanta.solve_series([small[0], hard_model_file, small[1]], jobs=2, progress=stream,
                                 progress_every=0)
    assert stream.sent
    assert list(table["name"]) == [small[0].name, small[1].name]
    assert set(table["ip_status"]) == {"optimal"}
    assert table.attrs["run"]["stopped"] is True
    assert "stopped: 2 of 3 done" in stream.getvalue()


# Guards against a table without its columns when a stop came before any model ended.
def test_ctrl_c_before_any_row_keeps_the_columns(hard_model_file):
    stream = InterruptAfter(0)
    table = orvanta.solve_series([hard_model_file], progress=stream, progress_every=0)
    assert stream.sent and len(table) == 0
    assert list(table.columns[:5]) == ["name", "file", "rows", "columns", "ones"]
    assert "lp_ip_gap" in table and table.attrs["run"]["stopped"] is True


@pytest.mark.parametrize("call, error, words", [
    (lambda m: orvanta.solve_series(m, variants=("int", "int")), ValueError, "once each"),
    (lambda m: orvanta.solve_series(m, variants=("lp",)), ValueError, "variants is"),
    (lambda m: orvanta.solve_series(m, jobs=0), ValueError, "jobs is 0"),
    (lambda m: orvanta.solve_series([3]), TypeError, "models[0] is a int"),
    (lambda m: orvanta.solve_series(["missing/WSN_01_000.LP"]), FileNotFoundError,
     "missing/WSN_01_000.LP"),
    (lambda m: orvanta.solve_series(m * 3, time_limit=-1, progress=False), ValueError,
     "time_limit is -1"),
])
def test_solve_series_refuses_bad_arguments(call, error, words):
    with pytest.raises(error, match=re.escape(words)):
        call(orvanta.generate(sensors=10, targets=2))
