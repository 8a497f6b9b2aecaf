#include "WatchHandlers.h"

#include <CbcModel.hpp>
#include <ClpSimplex.hpp>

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

ClpWatchHandler::ClpWatchHandler(SolveWatch& watch) : watch_(&watch) {}

int ClpWatchHandler::event(Event whichEvent) {
    if (whichEvent != endOfIteration) return -1;
    return watch_->Check() ? 0 : -1;
}

void Watch(ClpSimplex& simplex, SolveWatch& watch) {
    if (!watch.Watches()) return;
    const ClpWatchHandler handler(watch);
    simplex.passInEventHandler(&handler);
    if (watch.HasTimeLimit()) simplex.setMaximumWallSeconds(watch.Remaining());
}

ClpEventHandler* ClpWatchHandler::clone() const { return new ClpWatchHandler(*this); }

CbcWatchHandler::CbcWatchHandler(SolveWatch& watch, double rootBound, double best)
    : watch_(&watch), rootBound_(rootBound), best_(best) {}

Standing CbcWatchHandler::Now() const {
    double objective = best_;
    if (model_ != nullptr && model_->bestSolution() != nullptr)
        objective = std::max(objective, model_->getObjValue());
    // While the search runs, the engine's best possible objective may still be its best solution's
    // (it is brought up to date from the tree only now and then, and at the end), so only the
    // root's bound is told.
    const double bound = std::max(objective, rootBound_);
    // No nodes: this one engine search's count is not the solve's, which the rounds tell.
    return Standing{true, objective, bound, 0};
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
    watch_->Tell(Now(), true);
    return watch_->ShouldStop() ? stop : noAction;
}

CbcEventHandler* CbcWatchHandler::clone() const { return new CbcWatchHandler(*this); }

CbcStopHandler::CbcStopHandler(SolveWatch& watch) : watch_(&watch) {}

CbcEventHandler::CbcAction CbcStopHandler::event(CbcEvent whichEvent) {
    if (whichEvent != node && whichEvent != heuristicPass && whichEvent != treeStatus)
        return noAction;
    return watch_->Check() ? stop : noAction;
}

CbcEventHandler* CbcStopHandler::clone() const { return new CbcStopHandler(*this); }

}  // namespace orvanta_solver
