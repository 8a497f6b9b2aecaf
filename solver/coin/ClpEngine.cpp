// The continuous variant on CLP.
#include <ClpPlusMinusOneMatrix.hpp>
#include <ClpSimplex.hpp>
#include <CoinError.hpp>

#include <string>
#include <vector>

#include "Engines.h"
#include "KeepRows.h"
#include "Silence.h"
#include "WatchHandlers.h"

namespace orvanta_solver {

namespace {

// The end of the simplex from its own queries; a stop asked for by the watch names its reason.
SolveStatus ContinuousStatus(const ClpSimplex& simplex, const SolveWatch& watch) {
    if (simplex.isProvenOptimal() && simplex.secondaryStatus() == 0) return SolveStatus::kOptimal;
    if (watch.Reason() == StopReason::kTimeLimit) return SolveStatus::kTimeLimit;
    if (watch.Reason() == StopReason::kCallback) return SolveStatus::kInterrupted;
    if (simplex.isProvenPrimalInfeasible()) return SolveStatus::kInfeasible;
    if (simplex.isProvenDualInfeasible()) return SolveStatus::kUnbounded;
    if (simplex.hitMaximumIterations())
        return watch.HasTimeLimit() ? SolveStatus::kTimeLimit : SolveStatus::kLimitReached;
    return SolveStatus::kFailed;
}

}  // namespace

EngineResult SolveContinuous(const PackingProblem& problem, SolveWatch& watch) {
    // With right parts >= 0 the problem is feasible at x = 0, so it is unbounded exactly when a
    // column is free of every row. Decided here: CLP's answer for such a model is not reliable.
    const int empty = problem.firstEmptyColumn;
    if (empty >= 0)
        throw SolverError("continuous packing problem unbounded: column " + std::to_string(empty) +
                          " has no 1 in any row",
                          SolveStatus::kUnbounded);

    // A column in no kept row is held only by its bound (finite: the column has a 1 somewhere, so
    // in a single-cell row) and takes it at the optimum. Only the other columns go to the engine:
    // the simplex would spend an iteration on each of them, its presolve far more on the rest.
    EngineResult result;
    result.values = problem.columnUpper;
    const std::vector<int> engineColumns = ColumnsInKeptRows(problem);
    std::vector<int> starts{0};
    for (const int j : engineColumns)
        starts.push_back(problem.columnStarts[static_cast<size_t>(j) + 1]);
    const int count = static_cast<int>(engineColumns.size());
    if (count == 0) {
        result.status = SolveStatus::kOptimal;
        result.bound = Objective(result.values);
        return result;
    }
    const size_t size = engineColumns.size();
    std::vector<double> upper(size), objective(size, 1.0);
    for (size_t k = 0; k < size; ++k)
        upper[k] = problem.columnUpper[static_cast<size_t>(engineColumns[k])];

    try {
        SilentHandler silent;  // outlives the engine object, which only borrows it
        ClpSimplex simplex;
        Silence(simplex, silent);
        // Every element is +1: a matrix without an element array, whose products are additions
        // (bench/DECISIONS.md#clp-matrix). Column k's negative part starts where column k + 1
        // starts: empty.
        const ClpPlusMinusOneMatrix matrix(problem.rows, count, true, problem.rowIndices.data(),
                                           starts.data(), starts.data() + 1);
        // Null lower bounds are 0, null row lower bounds -infinity.
        simplex.loadProblem(matrix, nullptr, upper.data(), objective.data(), nullptr,
                            problem.rowUpper.data());
        simplex.setOptimizationDirection(-1.0);
        Watch(simplex, watch);
        // Primal without presolve: x = 0 is a feasible start and the single-cell rows are already
        // bounds; barrier's crossover aborts on some models (bench/DECISIONS.md#clp-primal).
        simplex.primal();

        result.status = ContinuousStatus(simplex, watch);
        if (result.status != SolveStatus::kOptimal)
            throw SolverError(std::string("continuous packing problem: the solve ended ") +
                              StatusName(result.status) + ", no optimal solution to read",
                              result.status);
        const double* values = simplex.primalColumnSolution();
        for (int k = 0; k < count; ++k)
            result.values[static_cast<size_t>(engineColumns[static_cast<size_t>(k)])] = values[k];
        // The primal tolerance leaves rows over their right parts (bench/DECISIONS.md#clp-rows).
        KeepRows(problem, result.values);
        result.bound = Objective(result.values);
        return result;
    } catch (const CoinError& error) {
        throw SolverError("CLP: " + error.className() + "::" + error.methodName() + ": " +
                          error.message());
    }
}

}  // namespace orvanta_solver
