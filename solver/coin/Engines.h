// The two engines of the solver layer, the face of the room that talks to CLP and CBC (no engine
// header passes it). Each solves a PackingProblem in one call with its own engine objects, which
// live only during that call; nothing is shared between calls, so calls on different threads run
// in parallel. Both take a problem whose right parts are all >= 0 (RejectNegativeRightParts).
#ifndef ORVANTA_SOLVER_ENGINES_H
#define ORVANTA_SOLVER_ENGINES_H

#include <functional>
#include <vector>

#include "EngineStatus.h"
#include "PackingProblem.h"
#include "SearchSettings.h"
#include "SolveWatch.h"

namespace orvanta_solver {

struct EngineResult {
    SolveStatus status = SolveStatus::kUnknown;
    // One value per column when the engine delivered a solution, otherwise empty.
    std::vector<double> values;
    // No solution's objective lies above it (+infinity when nothing is proven).
    double bound = 0;
    long long nodes = 0;
};

// The continuous variant on CLP: x in [0, +infinity). Raises SolverError for a column without a 1
// (the problem is unbounded) and when the solve ends without an optimum; the result's status then
// says why, in the error's message.
EngineResult SolveContinuous(const PackingProblem& problem, SolveWatch& watch);

// The integer variant on CBC over CLP: x integer in [0, 2147483647]. Returns the status, the bound
// and the best solution found, if any; raises SolverError only for an engine failure. With the
// watch's Threads() above 1 the searches of a round run side by side and the search at the bound on
// CBC's deterministic threads, with the same result every time for that count. The settings tune
// the search (their defaults are the shipped ones).
//
// An allocation failure inside CBC, from the search's setup to its end, can leave its objects half
// copied, and destroying them then frees blocks twice (the allocation-failure sweep of the tests
// shows it); on that one path the search's model is left behind (its memory is lost, the host is
// not). Every other failure destroys it.
EngineResult SolveInteger(const PackingProblem& problem, SolveWatch& watch,
                          const SearchSettings& settings);

// The same with a hook for tests, called with a search's name before each of its runs; what it
// raises is that search's failure, which ends that search and never the solve.
EngineResult SolveInteger(const PackingProblem& problem, SolveWatch& watch,
                          const SearchSettings& settings,
                          const std::function<void(const char*)>& beforeEachRun);

}  // namespace orvanta_solver

#endif
