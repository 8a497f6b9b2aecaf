#include "WatchHandlers.h"

#include <CbcModel.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta_solver {

namespace {

// The objective is a sum of whole numbers, so a bound may be floored after an allowance for the
// rounding of the engine's sums: relative, but below half a unit even near 2^31.
constexpr double kRelativeAllowance = 1e-9;
constexpr double kMostAllowance = 0.25;

}  // namespace

double WholeBound(double engineBound, double rootBound) {
    if (!std::isfinite(engineBound)) return rootBound;
    const double allowance =
        std::min(kMostAllowance, kRelativeAllowance * std::max(1.0, std::fabs(engineBound)));
    return std::min(rootBound, std::floor(engineBound + allowance));
}

double SearchBound(const CbcModel& model, double rootBound) {
    // Before its root is done, the engine's best possible objective is its best solution's.
    if (model.getNodeCount() == 0) return rootBound;
    return WholeBound(model.getBestPossibleObjValue(), rootBound);
}

ClpWatchHandler::ClpWatchHandler(SolveWatch& watch, bool callsHost)
    : m_watch(&watch), m_callsHost(callsHost) {}

int ClpWatchHandler::event(Event whichEvent) {
    if (whichEvent != endOfIteration) return -1;
    if (!m_callsHost) return m_watch->TimeIsUp() ? 0 : -1;
    Standing standing;
    standing.bound = std::numeric_limits<double>::infinity();
    return m_watch->ShouldStop(standing, false) ? 0 : -1;
}

ClpEventHandler* ClpWatchHandler::clone() const { return new ClpWatchHandler(*this); }

CbcWatchHandler::CbcWatchHandler(SolveWatch& watch, double rootBound, double best,
                                 double offset)
    : m_watch(&watch), m_rootBound(rootBound), m_best(best), m_offset(offset) {}

Standing CbcWatchHandler::Now() const {
    double objective = m_best;
    long long nodes = 0;
    if (model_ != nullptr) {
        if (model_->bestSolution() != nullptr) objective = std::max(objective, model_->getObjValue());
        nodes = model_->getNodeCount();
    }
    // While the search runs, the engine's best possible objective may still be its best solution's
    // (it is brought up to date from the tree only now and then, and at the end), so only the
    // root's bound is told.
    const double bound = std::max(objective, m_rootBound);
    return Standing{true, objective + m_offset, bound + m_offset, nodes};
}

CbcEventHandler::CbcAction CbcWatchHandler::event(CbcEvent whichEvent) {
    switch (whichEvent) {
        case node:
        case treeStatus:
        case solution:
        case heuristicSolution:
        case afterHeuristic:
        case heuristicPass:
            break;
        default:
            return noAction;
    }
    return m_watch->ShouldStop(Now(), true) ? stop : noAction;
}

CbcEventHandler* CbcWatchHandler::clone() const { return new CbcWatchHandler(*this); }

CbcStopHandler::CbcStopHandler(SolveWatch& watch) : m_watch(&watch) {}

CbcEventHandler::CbcAction CbcStopHandler::event(CbcEvent whichEvent) {
    if (whichEvent != node && whichEvent != heuristicPass && whichEvent != treeStatus)
        return noAction;
    return m_watch->TimeIsUp() ? stop : noAction;
}

CbcEventHandler* CbcStopHandler::clone() const { return new CbcStopHandler(*this); }

}  // namespace orvanta_solver
