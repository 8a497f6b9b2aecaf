// One solve's link between the library's threads and Python: the host's progress callable,
// told about once a second, and Python's signal handlers (Ctrl-C), run on the main thread while
// the library searches, so that a stop reaches the search.
#ifndef ORVANTA_PYTHON_SIGNALS_H
#define ORVANTA_PYTHON_SIGNALS_H

#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "orvanta/OVSolve.h"

namespace orvanta_python {

namespace py = pybind11;

// How often the library reports to the module: a stop (Ctrl-C, the callable's) reaches the search
// no later (bench/DECISIONS.md#python-module: the calls returned 0.04 to 0.15 s after SIGINT).
constexpr int kProgressIntervalMs = 100;

// One solve's link between the library's threads and Python: the stop flag, the host's progress
// callable and what it raised.
struct SolveCall {
    py::object progress;  // None for none
    std::atomic<bool> stop{false};
    // Guarded by the library, which makes one progress call at a time.
    std::exception_ptr error;
    bool hostStopped = false;  // the callable asked to stop or raised
    bool told = false;
    std::chrono::steady_clock::time_point lastTold;
    OVSolveProgress lastStanding{};
    // The progress calls on this thread (the main one, solving itself) look for signals; what
    // Python's handlers raised, written on the main thread only.
    std::optional<std::thread::id> signalThread;
    bool interrupted = false;
    bool interruptedAgain = false;
    std::exception_ptr signalError;
};

// The library's progress function; hostData is the SolveCall.
int OnProgress(const OVSolveProgress* progress, void* hostData);

bool OnMainThread();

// Runs solve, which calls the library without the interpreter, on this thread, or with several
// search threads on the main thread on a thread of its own while this one runs the signal
// handlers; then raises what the callable or a handler raised, and KeyboardInterrupt for a second
// Ctrl-C.
void RunWatched(SolveCall& call, bool main, int threads, const std::function<void()>& solve);

// The final standing, once, unless the host was told it last or asked to stop.
void TellLast(SolveCall& call, const OVSolveReport& report);

}  // namespace orvanta_python

#endif
