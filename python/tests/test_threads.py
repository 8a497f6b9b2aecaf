"""Solves on several Python threads: the interpreter is released, and the results are the same."""

import concurrent.futures
import sys
import threading

import pytest

import orvanta
from conftest import sensor_models


# Guards against a solve that holds the interpreter while the library works. With the switch
# interval far beyond the test, a thread that holds the interpreter keeps it until it blocks, so
# the main thread runs during the solve only if the solve released it.
def test_the_interpreter_runs_other_threads_during_a_solve(hard_model_file):
    model = orvanta.read_lp(hard_model_file)
    entered = threading.Event()
    ended = threading.Event()

    def solving():
        entered.set()
        orvanta.solve(model, time_limit=2)
        ended.set()

    previous = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        worker = threading.Thread(target=solving)
        worker.start()
        entered.wait()
        ran_during_the_solve = not ended.is_set()
        worker.join()
    finally:
        sys.setswitchinterval(previous)
    assert ran_during_the_solve


# Guards against solves that interfere (shared state in the binding, a lock around the library)
# or wait for one another: 8 threads solve 8 models, all inside the library at once (each one's
# first progress call waits for all 8), and each result is the one of the same solve alone.
def test_eight_threads_solve_at_once_with_the_results_of_one_after_the_other(tmp_path):
    models = [orvanta.read_lp(p) for p in sensor_models(tmp_path, 3, 300, 4)]
    models += [orvanta.Model.test_model()] * 4  # one model solved by several threads at once
    alone = [orvanta.solve(model) for model in models]
    together = threading.Barrier(len(models), timeout=120)

    def solve(model):
        first = []

        def progress(*standing):
            if not first:
                first.append(standing)
                together.wait()
            return False

        return orvanta.solve(model, progress=progress)

    with concurrent.futures.ThreadPoolExecutor(len(models)) as pool:
        results = list(pool.map(solve, models))
    assert not together.broken
    for one, other in zip(alone, results):
        assert (one.status, one.objective, one.x.tolist()) == (other.status, other.objective,
                                                               other.x.tolist())


# Guards against the failure line of one thread's solve landing in another's result or on the
# standard error stream while other threads solve.
def test_failure_lines_stay_with_their_own_solve(capfd):
    unbounded = orvanta.Model([[1, 0], [1, 0]], [1, 1])
    fine = orvanta.Model([[1, 1], [1, 1]], [1, 1])
    runs = [unbounded, fine] * 16
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        results = list(pool.map(lambda m: orvanta.solve(m, integer=False), runs))
    for model, result in zip(runs, results):
        if model is unbounded:
            assert result.message.endswith("column 1 has no 1 in any row")
        else:
            assert result.message is None and result.status == "optimal"
    assert capfd.readouterr() == ("", "")
