/*
 * Decides when a solve must end and tells the host how it stands. ShouldStop merges the caller's
 * standing into the best one known, then checks for an earlier stop or the time limit, then the
 * gap, then the host's callback. The first stop reason is kept, under a mutex that the methods
 * ending in Locked expect to be held already.
 */
#include "SolveWatch.h"

#include <algorithm>
#include <cmath>

namespace orvanta_solver {

SolveWatch::SolveWatch(const OVSolveOptions& options)
    : m_options(options),
      m_start(Clock::now()),
      m_lastCall(m_start),
      m_host(std::this_thread::get_id()) {}

double SolveWatch::Seconds() const {
    return std::chrono::duration<double>(Clock::now() - m_start).count();
}

double SolveWatch::Remaining() const {
    if (!HasTimeLimit()) return 1e12;
    return std::max(0.0, m_options.m_dTimeLimit - Seconds());
}

void SolveWatch::Stop(StopReason reason) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    StopLocked(reason);
}

void SolveWatch::StopLocked(StopReason reason) {
    if (m_reason == StopReason::kNone) m_reason = reason;
}

StopReason SolveWatch::Reason() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_reason;
}

// A gap option of 0 or less switches its test off. The relative one scales with the objective but
// no lower than 1: at objective 200 and bound 203 an option of 0.02 allows 4, so the gap of 3
// passes.
bool SolveWatch::GapReached(double objective, double bound) const {
    const double gap = bound - objective;
    if (m_options.m_dAbsoluteGap > 0 && gap <= m_options.m_dAbsoluteGap) return true;
    return m_options.m_dRelativeGap > 0 &&
           gap <= m_options.m_dRelativeGap * std::max(1.0, std::fabs(objective));
}

// Reports may arrive in any order, so each part keeps its best: objective 10 with bound 15, then
// 12 with 18, gives 12 with 15.
Standing SolveWatch::MergeLocked(const Standing& standing) {
    if (standing.hasSolution && (!m_told.hasSolution || standing.objective > m_told.objective)) {
        m_told.hasSolution = true;
        m_told.objective = standing.objective;
    }
    m_told.bound = std::min(m_told.bound, standing.bound);
    m_told.nodes = std::max(m_told.nodes, standing.nodes);
    return m_told;
}

bool SolveWatch::ShouldStop(const Standing& told, bool gapApplies) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const Standing standing = MergeLocked(told);
    // True for a stop of any kind made earlier, so the host is not called from here again once the
    // solve is stopped.
    if (TimeIsUpLocked()) return true;
    if (gapApplies && standing.hasSolution && GapReached(standing.objective, standing.bound))
        StopLocked(StopReason::kGap);
    else if (m_options.m_pProgress != nullptr &&
             (Threads() > 1 || std::this_thread::get_id() == m_host)) {
        // The lock stays held during the callback, so calls from several threads cannot overlap.
        const Clock::time_point now = Clock::now();
        const auto interval = std::chrono::milliseconds(std::max(0, m_options.m_nProgressInterval));
        if (!m_called || now - m_lastCall >= interval) {
            m_called = true;
            m_lastCall = now;
            if (CallHost(standing)) StopLocked(StopReason::kCallback);
        }
    }
    return m_reason != StopReason::kNone;
}

bool SolveWatch::TimeIsUp() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return TimeIsUpLocked();
}

bool SolveWatch::TimeIsUpLocked() {
    if (m_reason == StopReason::kNone && HasTimeLimit() && Seconds() >= m_options.m_dTimeLimit)
        StopLocked(StopReason::kTimeLimit);
    return m_reason != StopReason::kNone;
}

void SolveWatch::Finish(const Standing& standing) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The solve's own end is the truth: the bound it proved, the solution it delivers.
    m_told = standing;
    if (m_options.m_pProgress != nullptr) static_cast<void>(CallHost(standing));
}

bool SolveWatch::CallHost(const Standing& standing) {
    OVSolveProgress progress{};
    progress.m_dSeconds = Seconds();
    progress.m_nHasSolution = standing.hasSolution ? 1 : 0;
    progress.m_dObjective = standing.hasSolution ? standing.objective : 0.0;
    progress.m_dBound = standing.bound;
    progress.m_nNodes = standing.nodes;
    // The host's code runs inside the engine's search: nothing it throws may cross the engine.
    try {
        return m_options.m_pProgress(&progress, m_options.m_pHostData) != 0;
    } catch (...) {
        // A throwing callback counts as a request to stop.
        return true;
    }
}

}  // namespace orvanta_solver
