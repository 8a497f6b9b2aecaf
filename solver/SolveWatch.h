// The clock, the limits and the progress callback of one solve. The engines ask it whether to stop,
// from the solving thread or from the threads of a parallel search (one at a time); it calls the
// host's callback at most every interval and remembers why a stop was asked for. With one thread
// for the search it calls the host only from the thread that built it (the solving thread): the
// others' standings wait for its next call. Free of engine headers.
#ifndef ORVANTA_SOLVER_SOLVEWATCH_H
#define ORVANTA_SOLVER_SOLVEWATCH_H

#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include "orvanta/OVSolve.h"

namespace orvanta_solver {

// Why a solve was asked to stop.
enum class StopReason { kNone, kTimeLimit, kGap, kCallback };

// Where the search stands: what the callback is told and what the gap test reads.
struct Standing {
    bool hasSolution = false;
    double objective = 0;
    double bound = 0;
    long long nodes = 0;
};

class SolveWatch {
public:
    explicit SolveWatch(const OVSolveOptions& options);

    double Seconds() const;
    // Seconds left before the time limit (a large number without one), never below 0.
    double Remaining() const;
    bool HasTimeLimit() const { return m_options.m_dTimeLimit > 0; }
    // Whether the engines need to ask at all: the default options leave them as they are.
    bool Watches() const { return HasTimeLimit() || WantsGap() || m_options.m_pProgress != nullptr; }

    // True when the solve must stop now: the time is up, the gap asked for is reached (integer
    // search only, so the caller passes gapApplies), or the callback asked for it (it is called
    // here when its interval has passed). Once true, stays true. The searches of a round each
    // tell their own standing; the watch tells the best objective and the least bound of all.
    bool ShouldStop(const Standing& standing, bool gapApplies);
    // The same without the gap and the callback: the time limit and a stop asked for earlier.
    bool TimeIsUp();
    // The last call of the callback, when the solve has ended (whatever the callback answers).
    void Finish(const Standing& standing);

    StopReason Reason() const;
    // The threads that one search may use, at least 1.
    int Threads() const { return m_options.m_nThreads > 1 ? m_options.m_nThreads : 1; }
    // Stops with this reason unless one is set already.
    void Stop(StopReason reason);
    // True when the objective is within the relative or absolute gap of the bound.
    bool GapReached(double objective, double bound) const;
    bool WantsGap() const { return m_options.m_dRelativeGap > 0 || m_options.m_dAbsoluteGap > 0; }

private:
    bool CallHost(const Standing& standing);
    bool TimeIsUpLocked();
    // The standing with the best objective and the least bound told so far.
    Standing MergeLocked(const Standing& standing);
    void StopLocked(StopReason reason);

    using Clock = std::chrono::steady_clock;
    OVSolveOptions m_options;
    Clock::time_point m_start;
    Clock::time_point m_lastCall;
    std::thread::id m_host;  // the thread that may call the host with one search thread
    bool m_called = false;
    StopReason m_reason = StopReason::kNone;
    Standing m_told{false, 0, std::numeric_limits<double>::infinity(), 0};
    mutable std::mutex m_mutex;  // guards everything the engines change
};

}  // namespace orvanta_solver

#endif
