// The continuous variant on CLP.
#include <ClpSimplex.hpp>
#include <CoinError.hpp>

#include <string>
#include <vector>

#include "Engines.h"
#include "SilentHandler.h"

namespace orvanta_solver {

EngineResult SolveContinuous(const PackingProblem& problem) {
    // With right parts >= 0 the problem is feasible at x = 0, so it is unbounded exactly when a
    // column is free of every row. Decided here: CLP's answer for such a model is not reliable.
    const int empty = problem.firstEmptyColumn;
    if (empty >= 0)
        throw SolverError("continuous packing problem unbounded: column " + std::to_string(empty) +
                          " has no 1 in any row");
    EngineResult result;
    // Without rows left (every row held a single 1 or none) the bounds are the optimum; CLP refuses
    // a problem without rows.
    if (problem.rows == 0) {
        result.status = SolveStatus::kOptimal;
        result.values = problem.columnUpper;
        return result;
    }
    try {
        SilentHandler silent;  // outlives the engine object, which only borrows it
        ClpSimplex simplex;
        simplex.passInMessageHandler(&silent);
        simplex.setLogLevel(0);

        const std::vector<double> ones(static_cast<size_t>(problem.NonZeros()), 1.0);
        const std::vector<double> objective(static_cast<size_t>(problem.columns), 1.0);
        // Lower bounds 0 and rows (-infinity, b] are the loader's defaults for null.
        simplex.loadProblem(problem.columns, problem.rows, problem.columnStarts.data(),
                            problem.rowIndices.data(), ones.data(), nullptr,
                            problem.columnUpper.data(),
                            objective.data(), nullptr, problem.rowUpper.data());
        simplex.setOptimizationDirection(-1.0);
        simplex.primal();

        result.status = MapEngineStatus(Engine::kClp, simplex.status(), simplex.secondaryStatus());
        if (result.status != SolveStatus::kOptimal)
            throw SolverError(std::string("continuous packing problem: the solve ended ") +
                              StatusName(result.status) + ", no optimal solution to read");
        const double* values = simplex.primalColumnSolution();
        result.values.assign(values, values + problem.columns);
        return result;
    } catch (const CoinError& error) {
        throw SolverError("CLP: " + error.className() + "::" + error.methodName() + ": " +
                          error.message());
    }
}

}  // namespace orvanta_solver
