// The clock, the limits and the progress callback of one solve. The searches tell it where they
// stand, from the solving thread or from the threads of a parallel search (one at a time), and
// ask it whether to stop; it calls the host's callback at most every interval and remembers why a
// stop was asked for. With one thread for the search it calls the host only from the thread that
// built it (the solving thread): the others' standings wait for its next call.
#ifndef ORVANTA_SOLVER_SOLVEWATCH_H
#define ORVANTA_SOLVER_SOLVEWATCH_H

#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include "Outcomes.h"
#include "orvanta/OVSolve.h"

namespace orvanta_solver {

// Why a solve was asked to stop.
using orvanta_results::StopReason;

// Where the search stands, in the search's own columns: what the callback is told (with the
// watch's offset) and what the gap test reads.
struct Standing {
    bool hasSolution = false;
    double objective = 0;
    double bound = 0;
    // The search nodes that the whole solve has counted so far (those of the report and the node
    // limit), 0 from a teller that does not keep that count: never one engine search's own.
    long long nodes = 0;
};

class SolveWatch {
public:
    // nodeLimit: the most nodes of the integer search's tree searches, 0 or less for none.
    explicit SolveWatch(const OVSolveOptions& options, long long nodeLimit = 0);

    double Seconds() const;
    // Seconds left before the time limit (a large number without one), never below 0.
    double Remaining() const;
    bool HasTimeLimit() const { return options_.m_dTimeLimit > 0; }
    // Whether the engines need to ask at all: the default options leave them as they are.
    bool Watches() const { return HasTimeLimit() || WantsGap() || options_.m_pProgress != nullptr; }
    // The threads that one search may use, at least 1.
    int Threads() const { return options_.m_nThreads > 1 ? options_.m_nThreads : 1; }
    // The node limit, 0 for none. The search keeps it itself, between its searches, so that it
    // depends on node counts alone.
    long long NodeLimit() const { return nodeLimit_; }

    // The objective of the columns that the search does not see: added to every objective and
    // bound told from then on, before the gap test and the callback.
    void SetOffset(double offset);

    // Telling: a search's standing. The watch keeps the best objective and the least bound of
    // all, stops on the gap asked for (integer search only, so the caller passes gapApplies) and
    // calls the callback when its interval has passed, which may ask to stop. Nothing of it
    // happens once the solve is to stop.
    void Tell(const Standing& standing, bool gapApplies);
    // Asking: true when the solve must stop now, because the time is up or a stop was asked for
    // (by the gap, the callback or Stop). Once true, stays true.
    bool ShouldStop();
    // Asking between standings, for the searches' stretches that have none of their own to tell
    // (an engine's events and iterations, the local search's steps): ShouldStop, but first the
    // callback is called with what was told so far when its interval has passed, and may ask to
    // stop.
    bool Check();
    StopReason Reason() const;
    // Stops with this reason unless one is set already.
    void Stop(StopReason reason);

    // The last call of the callback, when the solve has ended (whatever the callback answers),
    // with the solve's own standing in the model's columns.
    void Finish(const Standing& standing);

private:
    bool WantsGap() const { return options_.m_dRelativeGap > 0 || options_.m_dAbsoluteGap > 0; }
    // True when the objective is within the relative or absolute gap of the bound.
    bool GapReached(double objective, double bound) const;
    bool CallHost(const Standing& standing);
    // Calls the host with the standing (in the model's columns) when its interval has passed and
    // this thread may call it; a stop it asks for is kept.
    void CallIfDueLocked(const Standing& standing);
    bool TimeIsUpLocked();
    // The standing with the best objective and the least bound told so far.
    Standing MergeLocked(const Standing& standing);
    void StopLocked(StopReason reason);

    using Clock = std::chrono::steady_clock;
    OVSolveOptions options_;
    long long nodeLimit_;
    Clock::time_point start_;
    Clock::time_point lastCall_;
    std::thread::id host_;  // the thread that may call the host with one search thread
    bool called_ = false;
    double offset_ = 0;
    StopReason reason_ = StopReason::kNone;
    Standing told_{false, 0, std::numeric_limits<double>::infinity(), 0};
    mutable std::mutex mutex_;  // guards everything the engines change
};

}  // namespace orvanta_solver

#endif
