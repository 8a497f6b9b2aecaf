// The engines' event handlers that put a SolveWatch in charge: each asks the watch at the engine's
// events whether to stop, and answers the engine's "stop" when it says so. The engines clone their
// handlers; every clone asks the same watch.
#ifndef ORVANTA_SOLVER_WATCHHANDLERS_H
#define ORVANTA_SOLVER_WATCHHANDLERS_H

#include <CbcEventHandler.hpp>
#include <ClpEventHandler.hpp>

#include "SolveWatch.h"

class CbcModel;
class ClpSimplex;

namespace orvanta_solver {

// For CLP's simplex iterations: the time limit, a stop asked for earlier, and the callback at its
// interval (told the standing of the search around the simplex, or no solution before one).
class ClpWatchHandler : public ClpEventHandler {
public:
    explicit ClpWatchHandler(SolveWatch& watch);
    int event(Event whichEvent) override;
    ClpEventHandler* clone() const override;

private:
    SolveWatch* watch_;
};

// The time limit for the simplex, and the handler above when the solve is watched at all (the
// engine frees its old handler before it copies the new one, so a failed copy would leave it a
// freed one: the default options leave it alone). The models that copy the simplex copy both.
void Watch(ClpSimplex& simplex, SolveWatch& watch);

// For CBC's search: at every node, solution and heuristic pass, the best solution and bound are
// told to the watch, which applies the limits, the gap and the callback. rootBound is a whole
// number that bounds every solution, and the bound told; best is the objective of a solution
// found before this search, told while the search has none better.
class CbcWatchHandler : public CbcEventHandler {
public:
    CbcWatchHandler(SolveWatch& watch, double rootBound, double best);
    CbcAction event(CbcEvent whichEvent) override;
    CbcEventHandler* clone() const override;
    Standing Now() const;

private:
    SolveWatch* watch_;
    double rootBound_;
    double best_;
};

// For the small searches beside the main one, which have no standing of their own to tell: at
// every node and heuristic pass the time limit, a stop asked for earlier, and the callback at its
// interval.
class CbcStopHandler : public CbcEventHandler {
public:
    explicit CbcStopHandler(SolveWatch& watch);
    CbcAction event(CbcEvent whichEvent) override;
    CbcEventHandler* clone() const override;

private:
    SolveWatch* watch_;
};

// A bound of the integer search from CBC's best possible objective: whole, and never above
// rootBound.
double WholeBound(double engineBound, double rootBound);

// The bound that a CBC search has proven when it has ended: rootBound if it ended at its root,
// otherwise WholeBound of the engine's best possible objective (up to date at the end).
double SearchBound(const CbcModel& model, double rootBound);

}  // namespace orvanta_solver

#endif
