// The two engines of the solver layer. Each solves a PackingProblem in one call with its own engine
// objects, which live only during that call; nothing is shared between calls.
#ifndef ORVANTA_SOLVER_ENGINES_H
#define ORVANTA_SOLVER_ENGINES_H

#include <vector>

#include "EngineStatus.h"
#include "PackingProblem.h"

namespace orvanta_solver {

struct EngineResult {
    SolveStatus status = SolveStatus::kUnknown;
    // One value per column when the engine delivered a solution, otherwise empty.
    std::vector<double> values;
};

// The continuous variant on CLP: x in [0, +infinity). Raises SolverError for a column without a 1
// (the problem is unbounded) and when the solve ends without an optimum.
EngineResult SolveContinuous(const PackingProblem& problem);

// The integer variant on CBC over CLP: x integer in [0, 2147483647]. Returns the status and the
// best solution found, if any; raises SolverError only for an engine failure.
EngineResult SolveInteger(const PackingProblem& problem);

}  // namespace orvanta_solver

#endif
