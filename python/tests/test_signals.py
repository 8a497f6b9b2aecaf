"""Ctrl-C during a solve, sent to a child interpreter: the search stops with its best solution."""

import signal
import subprocess
import sys
import textwrap

import pytest

# The child tells "solving" once its main thread is inside solve: with the switch interval far
# beyond the test, the watching thread runs only when the main thread has released the
# interpreter, which it does in the solve alone.
CHILD = textwrap.dedent("""
    import signal, sys, threading, time, orvanta
    model = orvanta.read_lp(sys.argv[1])
    threads, watched = int(sys.argv[2]), sys.argv[3] == "progress"
    main = threading.main_thread().ident
    def watch():
        while sys._current_frames()[main].f_code.co_name != "solving":
            time.sleep(0.01)
        print("solving", flush=True)
    def solving():
        return orvanta.solve(model, time_limit=300, threads=threads,
                             progress=(lambda *standing: False) if watched else None)
    sys.setswitchinterval(1000)
    threading.Thread(target=watch, daemon=True).start()
    result = solving()
    print(result.status, result.objective == int(result.x.sum()), result.seconds < 300,
          signal.getsignal(signal.SIGINT) is signal.default_int_handler, flush=True)
    try:
        signal.raise_signal(signal.SIGINT)
    except KeyboardInterrupt:
        print("KeyboardInterrupt after the solve", flush=True)
""")


# Guards against a solve that ignores Ctrl-C (runs to its limit), dies of it without a result,
# or leaves a handler of its own behind: the search stops, the best solution comes back with
# status "interrupted", and Python's own handler is in place afterwards. With 4 threads the
# library calls the progress function from any of them, where Python runs no handler.
@pytest.mark.parametrize("threads, watched", [(1, "progress"), (4, "progress"), (1, "quiet")])
def test_sigint_stops_the_solve_with_its_best_solution(hard_model_file, threads, watched):
    child = subprocess.Popen([sys.executable, "-c", CHILD, str(hard_model_file), str(threads),
                              watched], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "solving\n"
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=120)
    finally:
        child.kill()
    assert child.returncode == 0, err
    assert out == "interrupted True True True\nKeyboardInterrupt after the solve\n"
    assert err == ""
