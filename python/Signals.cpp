#include "Signals.h"

#include <condition_variable>
#include <mutex>

namespace orvanta_python {

namespace {

// How often the module hands the library's progress on to the host's progress callable.
constexpr std::chrono::milliseconds kHostInterval{1000};
// How often the main thread looks for signals while a solve runs.
constexpr std::chrono::milliseconds kSignalLook{50};

// Runs Python's signal handlers (under the interpreter, on the main thread): KeyboardInterrupt
// stops the search, which then ends as interrupted; any other exception stops it too and is
// raised once the solve returns.
void LookForSignals(SolveCall& call) {
    if (PyErr_CheckSignals() == 0) return;
    if (PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) {
        PyErr_Clear();
        call.interruptedAgain = call.interrupted;
        call.interrupted = true;
    } else if (!call.signalError) {
        call.signalError = std::make_exception_ptr(py::error_already_set());
    } else {
        PyErr_Clear();
    }
    call.stop.store(true);
}

py::object ObjectiveOf(const OVSolveProgress& p) {
    return p.m_nHasSolution != 0 ? py::object(py::float_(p.m_dObjective))
                                 : py::object(py::none());
}

// Calls the host's callable under the interpreter; true when it asks to stop or raises. Ctrl-C
// while the callable runs on the main thread raises KeyboardInterrupt inside it: that is the
// interruption of the solve, not a fault of the callable.
bool TellHost(SolveCall& call, const OVSolveProgress& p) {
    py::gil_scoped_acquire gil;
    try {
        const py::object answer =
            call.progress(p.m_dSeconds, ObjectiveOf(p), p.m_dBound, p.m_nNodes);
        const int stop = PyObject_IsTrue(answer.ptr());
        if (stop < 0) throw py::error_already_set();
        return stop != 0;
    } catch (const py::error_already_set& error) {
        if (error.matches(PyExc_KeyboardInterrupt)) {
            call.interruptedAgain = call.interrupted;
            call.interrupted = true;
            call.stop.store(true);
            return false;
        }
        call.error = std::current_exception();
        return true;
    } catch (...) {
        call.error = std::current_exception();
        return true;
    }
}


// Several search threads call the progress function, where Python runs no signal handler: the
// library works on a thread of its own while this, the main thread, runs them.
void RunBesideSignals(SolveCall& call, const std::function<void()>& solve) {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    py::gil_scoped_release release;
    std::thread solving([&]() {
        try {
            solve();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    while (!ended.wait_for(lock, kSignalLook, [&] { return done; })) {
        lock.unlock();
        {
            py::gil_scoped_acquire gil;
            LookForSignals(call);
        }
        lock.lock();
    }
    lock.unlock();
    solving.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

int OnProgress(const OVSolveProgress* progress, void* hostData) {
    SolveCall& call = *static_cast<SolveCall*>(hostData);
    if (call.signalThread == std::this_thread::get_id()) {
        py::gil_scoped_acquire gil;
        LookForSignals(call);
    }
    if (call.stop.load()) return 1;
    if (call.progress.is_none() || call.error) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (call.told && now - call.lastTold < kHostInterval) return 0;
    call.told = true;
    call.lastTold = now;
    call.lastStanding = *progress;
    if (TellHost(call, *progress)) {
        call.hostStopped = true;
        call.stop.store(true);
    }
    return call.stop.load() ? 1 : 0;
}

bool OnMainThread() {
    const py::module_ threading = py::module_::import("threading");
    return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

void RunWatched(SolveCall& call, bool main, int threads, const std::function<void()>& solve) {
    if (!main || threads == 1) {
        // One search thread: the library calls the progress function on this thread only, so
        // on the main thread those calls run Python's signal handlers.
        if (main) call.signalThread = std::this_thread::get_id();
        py::gil_scoped_release release;
        solve();
    } else {
        RunBesideSignals(call, solve);
    }
    if (call.error) std::rethrow_exception(call.error);
    if (call.signalError) std::rethrow_exception(call.signalError);
    if (call.interruptedAgain) {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    }
}

void TellLast(SolveCall& call, const OVSolveReport& report) {
    if (call.progress.is_none() || call.hostStopped) return;
    OVSolveProgress last{};
    last.m_dSeconds = report.m_dSeconds;
    last.m_nHasSolution = report.m_nHasSolution;
    last.m_dObjective = report.m_dObjective;
    last.m_dBound = report.m_dBound;
    last.m_nNodes = report.m_nNodes;
    const OVSolveProgress& told = call.lastStanding;
    const bool same = call.told && told.m_nHasSolution == last.m_nHasSolution &&
                      told.m_dObjective == last.m_dObjective && told.m_dBound == last.m_dBound &&
                      told.m_nNodes == last.m_nNodes;
    if (same) return;
    const py::object answer =
        call.progress(last.m_dSeconds, ObjectiveOf(last), last.m_dBound, last.m_nNodes);
    static_cast<void>(answer);
}

}  // namespace orvanta_python
