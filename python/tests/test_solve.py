"""Solves through the module against the facade itself, the limits, progress, and the results."""

import math
import re

import numpy
import pytest

import orvanta
from conftest import SOURCE_DIR, reference, sensor_models

CSV_FIELDS = ["file", "variant", "rows", "columns", "ones", "objective", "status", "bound", "gap",
              "seconds", "nodes", "threads", "time_limit", "node_limit", "gap_limit", "version"]


def facade_optima(paths):
    """The facade's continuous and integer objectives and integer status, per file."""
    lines = reference("solve", *paths).splitlines()
    return {line.split()[0]: (float(line.split()[1]), int(line.split()[2]), int(line.split()[3]))
            for line in lines}


# Guards against a binding that solves another problem than the library (cells or right parts
# lost on the way, a variant mixed up): the module and the facade agree to the last bit.
def test_the_same_optima_as_the_facade(tmp_path):
    paths = sensor_models(tmp_path, 2, 200, 2) + sensor_models(tmp_path, 3, 300, 2)
    rng = numpy.random.default_rng(5)
    built = orvanta.Model(rng.random((150, 120)) < 0.1, rng.integers(1, 21, size=150))
    paths.append(built.write_lp(4, 0, folder=tmp_path))
    paths.append(orvanta.Model.test_model().write_lp(0, 0, folder=tmp_path))
    expected = facade_optima(paths)
    for path in paths:
        model = orvanta.read_lp(path)
        continuous = orvanta.solve(model, integer=False)
        integer = orvanta.solve(model)
        assert (continuous.objective, integer.objective) == expected[str(path)][:2], path
        assert integer.status == "optimal" and expected[str(path)][2] == 1
        assert continuous.status == "optimal"
        assert integer.x.dtype == numpy.int64 and continuous.x.dtype == numpy.float64
        assert integer.objective == int(integer.x.sum()) and type(integer.objective) is int
        assert (integer.gap, integer.bound) == (0.0, integer.objective)
    assert orvanta.solve(built, threads=4).objective == expected[paths[4]][1]


# Guards against an objective that saturates at the int range as the vector's own does.
def test_the_integer_objective_is_exact_beyond_the_int_range():
    model = orvanta.Model(numpy.eye(3, dtype=bool), [2147483647] * 3)
    result = orvanta.solve(model)
    assert result.objective == 3 * 2147483647
    assert result.x.tolist() == [2147483647] * 3


# Guards against limits that are not passed on, or a stopped search that loses its solution.
@pytest.mark.parametrize("limits, status", [
    ({"time_limit": 1}, "time_limit"),
    ({"gap": 0.05}, "gap"),
    ({"absolute_gap": 12}, "gap"),
    ({"node_limit": 5}, "node_limit"),
])
def test_limits_end_a_long_search_with_its_best_solution(hard_model_file, limits, status):
    result = orvanta.solve(orvanta.read_lp(hard_model_file), **limits)
    assert result.status == status
    assert result.x is not None and result.objective == int(result.x.sum()) > 0
    assert result.objective < result.bound < math.inf
    assert result.gap == pytest.approx((result.bound - result.objective) / result.objective)
    if "gap" in limits:
        assert result.gap <= limits["gap"]
    if "absolute_gap" in limits:
        assert result.bound - result.objective <= limits["absolute_gap"]
    if "node_limit" in limits:
        assert 0 < result.nodes <= limits["node_limit"] == result.as_dict()["node_limit"]
    assert result.message is None


# Guards against a progress callable that is not heard: true stops the search, and what it is
# told is the search's standing, the last call the result's own.
def test_progress_is_told_the_standing_and_true_stops(hard_model_file):
    calls = []

    def progress(seconds, objective, bound, nodes):
        calls.append((seconds, objective, bound, nodes))
        return objective is not None

    result = orvanta.solve(orvanta.read_lp(hard_model_file), time_limit=120, progress=progress)
    assert result.status == "interrupted"
    assert result.x is not None and result.objective >= calls[-1][1]
    for seconds, objective, bound, nodes in calls:
        assert type(seconds) is float and type(bound) is float and type(nodes) is int
        assert objective is None or type(objective) is float
    assert [c[0] for c in calls] == sorted(c[0] for c in calls)
    assert calls[-1][1] is not None and all(c[1] is None for c in calls[:-1])


# Guards against a progress callable whose last call is lost, when the solve ends by itself.
def test_progress_is_called_once_more_at_the_end():
    calls = []
    model = orvanta.Model.test_model()
    result = orvanta.solve(model, progress=lambda *standing: calls.append(standing))
    assert calls[-1] == (result.seconds, 255271.0, 255271.0, result.nodes)


# Guards against two node counts, the callable's and the result's: the callable's never goes
# back and ends on result.nodes, which the node limit bounds, at one thread and at several.
@pytest.mark.parametrize("threads", [1, 3])
def test_progress_and_result_count_the_same_nodes(hard_model_file, threads):
    nodes = []
    result = orvanta.solve(orvanta.read_lp(hard_model_file), threads=threads, node_limit=300,
                           progress=lambda seconds, objective, bound, n: nodes.append(n))
    assert result.status == "node_limit"
    assert nodes == sorted(nodes) and nodes[-1] == result.nodes <= 300


class Raised(Exception):
    pass


# Guards against an exception of the callable that is swallowed, crosses the library, or leaves
# the search running: it stops the search and is raised from solve, and nothing is called after.
@pytest.mark.parametrize("answer", ["raise", "bad bool"])
def test_an_exception_in_progress_stops_the_solve_and_is_raised(hard_model_file, answer):
    calls = []

    class BadBool:
        def __bool__(self):
            raise Raised("no truth")

    def progress(*standing):
        calls.append(standing)
        if answer == "raise":
            raise Raised("from progress")
        return BadBool()

    with pytest.raises(Raised):
        orvanta.solve(orvanta.read_lp(hard_model_file), time_limit=120, progress=progress)
    assert len(calls) == 1


# Guards against options that are silently turned into "no limit" or clipped.
@pytest.mark.parametrize("options, error, message", [
    ({"time_limit": 0}, ValueError, "time_limit is 0: it must be more than 0, or None"),
    ({"time_limit": -1.5}, ValueError, "time_limit is -1.5"),
    ({"time_limit": float("nan")}, ValueError, "time_limit is nan"),
    ({"time_limit": "10"}, TypeError, "time_limit must be a number or None, not str"),
    ({"gap": -0.01}, ValueError, "gap is -0.01: it must be 0 or more, or None"),
    ({"absolute_gap": float("nan")}, ValueError, "absolute_gap is nan"),
    ({"threads": 0}, ValueError, "threads is 0: it must be 1 to 256"),
    ({"node_limit": 0}, ValueError, "node_limit is 0: it must be 1 to 10"),
    ({"node_limit": 10**18 + 1}, ValueError, "node_limit is 1000000000000000001"),
    ({"node_limit": 2.0}, TypeError, "node_limit must be an int or None, not float"),
    ({"node_limit": True}, TypeError, "node_limit must be an int or None, not bool"),
    ({"threads": 257}, ValueError, "threads is 257"),
    ({"threads": 1.5}, TypeError, "incompatible function arguments"),
    ({"progress": 5}, TypeError, "progress must be a callable"),
])
def test_bad_options_are_refused(options, error, message):
    with pytest.raises(error, match=message):
        orvanta.solve(orvanta.Model([[1]], [1]), **options)


# Guards against the library's failure line reaching the standard error stream, or a solve
# printing anything: the line is the result's message, and the module prints nothing.
def test_a_failed_solve_prints_nothing_and_keeps_the_librarys_line(capfd):
    open_column = orvanta.Model([[1, 0, 0], [0, 1, 0]], [2, 1])
    unbounded = orvanta.solve(open_column, integer=False)
    solved = orvanta.solve(orvanta.Model([[1, 1]], [1]), integer=False)
    assert capfd.readouterr() == ("", "")
    assert (unbounded.status, unbounded.x, unbounded.objective) == ("unbounded", None, None)
    assert unbounded.message == ("Concert exception caught: continuous packing problem "
                                 "unbounded: column 2 has no 1 in any row")
    assert unbounded.bound == math.inf and unbounded.gap == math.inf
    assert solved.message is None
    row = unbounded.as_dict()
    assert (row["objective"], row["bound"], row["gap"], row["status"]) == (None, None, None,
                                                                         "unbounded")


# Guards against a dictionary that drifts from the CSV's columns, which a study's table follows.
def test_as_dict_has_the_csv_fields():
    result = orvanta.solve(orvanta.Model([[1, 0, 1], [0, 1, 1]], [2, 1]), integer=False)
    row = result.as_dict()
    assert list(row) == CSV_FIELDS
    assert {k: row[k] for k in CSV_FIELDS if k != "seconds"} == {
        "file": None, "variant": "float", "rows": 2, "columns": 3, "ones": 4, "objective": 3.0,
        "status": "optimal", "bound": 3.0, "gap": 0.0, "nodes": 0, "threads": 1,
        "time_limit": None, "node_limit": None, "gap_limit": None, "version": orvanta.__version__}
    assert row["seconds"] == result.seconds >= 0
    limited = orvanta.solve(orvanta.Model([[1]], [1]), time_limit=30, gap=0.01, threads=2)
    assert {k: limited.as_dict()[k] for k in ("threads", "time_limit", "gap_limit")} == {
        "threads": 2, "time_limit": 30.0, "gap_limit": 0.01}
    # The settings are the call's, whichever variant: the continuous solve has no node limit of
    # its own, yet its line carries the one passed, as orvanta-solve's CSV does.
    continuous = orvanta.solve(orvanta.Model([[1]], [1]), integer=False, node_limit=5, threads=3)
    assert {k: continuous.as_dict()[k] for k in ("variant", "threads", "node_limit")} == {
        "variant": "float", "threads": 3, "node_limit": 5}


# Guards against a table whose columns differ from orvanta-solve's CSV, read side by side.
def test_as_dict_has_the_columns_of_the_programs_csv():
    schema = (SOURCE_DIR / "results" / "CsvSchema.h").read_text()
    names = schema.split("kColumnNames[kColumnCount] =", 1)[1].split(";")[0]
    assert re.findall(r'"([^"]*)"', names) == CSV_FIELDS
