/*
 * Keeps one solve's clock, its stop reason and the merged standing of its searches, with one mutex
 * around what the threads change. Tell merges a search's standing, shifts it by the offset, and
 * then either stops on the gap or offers it to the host; Check offers the merged standing again,
 * while ShouldStop looks only at the clock and the reason. The methods ending in Locked expect the
 * mutex to be held already, and since it is not recursive they must not call Stop or Reason.
 */
#include "SolveWatch.h"

#include <algorithm>
#include <cmath>

namespace orvanta_solver {

SolveWatch::SolveWatch(const OVSolveOptions& options, long long nodeLimit)
    : options_(options),
      nodeLimit_(nodeLimit > 0 ? nodeLimit : 0),
      start_(Clock::now()),
      lastCall_(start_),
      host_(std::this_thread::get_id()) {}

double SolveWatch::Seconds() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

double SolveWatch::Remaining() const {
    if (!HasTimeLimit()) return 1e12;
    return std::max(0.0, options_.m_dTimeLimit - Seconds());
}

// told_ stays without the offset, which Tell and Check add to their own copies, so a new offset
// also shifts what was told earlier.
void SolveWatch::SetOffset(double offset) {
    const std::lock_guard<std::mutex> lock(mutex_);
    offset_ = offset;
}

void SolveWatch::Stop(StopReason reason) {
    const std::lock_guard<std::mutex> lock(mutex_);
    StopLocked(reason);
}

void SolveWatch::StopLocked(StopReason reason) {
    if (reason_ == StopReason::kNone) reason_ = reason;
}

StopReason SolveWatch::Reason() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reason_;
}

bool SolveWatch::GapReached(double objective, double bound) const {
    const double gap = bound - objective;
    if (options_.m_dAbsoluteGap > 0 && gap <= options_.m_dAbsoluteGap) return true;
    // With objective 200, bound 203 and a relative gap of 0.02, 3 <= 4 holds. The floor of 1.0
    // keeps the tolerance from shrinking to nothing near objective 0.
    return options_.m_dRelativeGap > 0 &&
           gap <= options_.m_dRelativeGap * std::max(1.0, std::fabs(objective));
}

// Told 40 with bound 45 at 300 nodes, then 38 with bound 43 and 0 nodes, the result is 40, 43 and
// 300.
Standing SolveWatch::MergeLocked(const Standing& standing) {
    if (standing.hasSolution && (!told_.hasSolution || standing.objective > told_.objective)) {
        told_.hasSolution = true;
        told_.objective = standing.objective;
    }
    told_.bound = std::min(told_.bound, standing.bound);
    told_.nodes = std::max(told_.nodes, standing.nodes);
    return told_;
}

void SolveWatch::Tell(const Standing& searched, bool gapApplies) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Standing standing = MergeLocked(searched);
    if (TimeIsUpLocked()) return;
    standing.objective += offset_;
    standing.bound += offset_;
    if (gapApplies && standing.hasSolution && GapReached(standing.objective, standing.bound))
        StopLocked(StopReason::kGap);
    else
        CallIfDueLocked(standing);
}

void SolveWatch::CallIfDueLocked(const Standing& standing) {
    // Returning before lastCall_ changes leaves the call due for the host's thread.
    if (options_.m_pProgress == nullptr || (Threads() <= 1 && std::this_thread::get_id() != host_))
        return;
    const Clock::time_point now = Clock::now();
    const auto interval = std::chrono::milliseconds(std::max(0, options_.m_nProgressInterval));
    // The first call goes out without waiting for the interval.
    if (called_ && now - lastCall_ < interval) return;
    called_ = true;
    lastCall_ = now;
    if (CallHost(standing)) StopLocked(StopReason::kCallback);
}

bool SolveWatch::Check() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (TimeIsUpLocked()) return true;
    Standing standing = told_;
    standing.objective += offset_;
    standing.bound += offset_;
    CallIfDueLocked(standing);
    return reason_ != StopReason::kNone;
}

bool SolveWatch::ShouldStop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return TimeIsUpLocked();
}

bool SolveWatch::TimeIsUpLocked() {
    if (reason_ == StopReason::kNone && HasTimeLimit() && Seconds() >= options_.m_dTimeLimit)
        StopLocked(StopReason::kTimeLimit);
    return reason_ != StopReason::kNone;
}

void SolveWatch::Finish(const Standing& standing) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The solve's own end is the truth: the bound it proved, the solution it delivers.
    told_ = standing;
    // This standing already includes the offset, so a later Check must not add it again.
    offset_ = 0;
    if (options_.m_pProgress != nullptr) static_cast<void>(CallHost(standing));
}

bool SolveWatch::CallHost(const Standing& standing) {
    OVSolveProgress progress{};
    progress.m_dSeconds = Seconds();
    progress.m_nHasSolution = standing.hasSolution ? 1 : 0;
    // Without a solution the objective may hold the bare offset, so the host gets 0.
    progress.m_dObjective = standing.hasSolution ? standing.objective : 0.0;
    progress.m_dBound = standing.bound;
    progress.m_nNodes = standing.nodes;
    // The host's code runs inside the engine's search: nothing it throws may cross the engine.
    try {
        return options_.m_pProgress(&progress, options_.m_pHostData) != 0;
    } catch (...) {
        // An exception counts as a request to stop, which Finish ignores.
        return true;
    }
}

}  // namespace orvanta_solver
