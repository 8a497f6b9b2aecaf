// The integer variant on CBC, with CLP solving the linear relaxations through OsiClp.
//
// First the LP relaxation, a diving incumbent from it (PackingSearch.h) and a whole bound from its
// row prices: an incumbent at that bound is optimal and no search runs. Otherwise CbcModel searches
// from the incumbent, driven through its own objects; the choices are measured in
// bench/mip/RECIPE.md and bench/RESULTS.md.
#include <CbcHeuristic.hpp>
#include <CbcHeuristicDiveCoefficient.hpp>
#include <CbcHeuristicFPump.hpp>
#include <CbcHeuristicLocal.hpp>
#include <CbcModel.hpp>
#include <CglPreProcess.hpp>
#include <ClpSimplex.hpp>
#include <CoinError.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Engines.h"
#include "PackingSearch.h"
#include "SilentHandler.h"
#include "WatchHandlers.h"

namespace orvanta_solver {

namespace {

constexpr double kIntegerBound = std::numeric_limits<int>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Two solutions differ by a whole number, so the search prunes every node that cannot beat the
// incumbent by almost one.
constexpr double kCutoffIncrement = 0.999;
// A cutoff just above "one better than the incumbent", in the engine's minimizing sense.
constexpr double kCutoffSlack = 1e-3;

// See IsDense.
constexpr double kDenseShare = 0.1;

// Strong branching on a few candidates until the pseudo costs are trusted.
constexpr int kStrongCandidates = 5;
constexpr int kTrustAfter = 10;

// The engine's objects keep their own copies of a handler's settings, so every one is set.
void Silence(CbcModel& model, SilentHandler& silent) {
    model.passInMessageHandler(&silent);
    model.setLogLevel(0);
    model.solver()->passInMessageHandler(&silent);
    model.solver()->setHintParam(OsiDoReducePrint, true, OsiHintTry);
}

// The time limit for the CLP inside an OsiClp solver, and the callback when callsHost.
void Watch(OsiClpSolverInterface& solver, SolveWatch& watch, bool callsHost) {
    if (!watch.Watches()) return;
    ClpSimplex* simplex = solver.getModelPtr();
    const ClpWatchHandler handler(watch, callsHost);
    simplex->passInEventHandler(&handler);
    if (watch.HasTimeLimit()) simplex->setMaximumWallSeconds(watch.Remaining());
}

// The search's own settings: no cut generators (their rows are dense on these matrices and slow
// every node); as heuristics rounding, the feasibility pump, the combination of solutions and
// diving on the coefficients (the one that finds the sensor models' optima early). RINS is left
// out: on right parts near 2^31 it drives CLP into an assertion that aborts the process. best is
// the incumbent's objective, which the progress is told while the search has nothing better, and
// offset the objective of the columns that the search does not see. The model copies the
// heuristics it is given.
void Configure(CbcModel& model, SolveWatch& watch, double rootBound, double best, double offset,
               bool heuristics) {
    if (heuristics) {
        CbcRounding rounding(model);
        model.addHeuristic(&rounding);
        CbcHeuristicFPump pump(model);
        model.addHeuristic(&pump);
        CbcHeuristicLocal combine(model);
        model.addHeuristic(&combine);
        CbcHeuristicDiveCoefficient diving(model);
        model.addHeuristic(&diving);
    }
    model.setNumberStrong(kStrongCandidates);
    model.setNumberBeforeTrust(kTrustAfter);
    model.setCutoffIncrement(kCutoffIncrement);
    if (!watch.Watches()) return;
    const CbcWatchHandler handler(watch, rootBound, best, offset);
    model.passInEventHandler(&handler);
    model.setUseElapsedTime(true);
    if (watch.HasTimeLimit()) model.setMaximumSeconds(watch.Remaining());
}

// What ended a search that stopped before its proof: the watch's reason if it has one, otherwise
// the engine's own limits.
SolveStatus StoppedStatus(StopReason reason, bool secondsLimit, bool abandoned) {
    switch (reason) {
        case StopReason::kTimeLimit: return SolveStatus::kTimeLimit;
        case StopReason::kGap: return SolveStatus::kGapReached;
        case StopReason::kCallback: return SolveStatus::kInterrupted;
        case StopReason::kNone: break;
    }
    if (secondsLimit) return SolveStatus::kTimeLimit;
    return abandoned ? SolveStatus::kFailed : SolveStatus::kLimitReached;
}

// Dense enough that CBC's preprocessing costs more than it saves: more than a tenth of the cells
// of the kept rows are 1s.
bool IsDense(const PackingProblem& problem) {
    const double cells = static_cast<double>(problem.rows) * static_cast<double>(problem.columns);
    return static_cast<double>(problem.NonZeros()) > kDenseShare * cells;
}

// The values of `search` copied to their columns of the whole problem.
void Place(const std::vector<int>& kept, const std::vector<double>& x, EngineResult& result) {
    for (size_t k = 0; k < kept.size(); ++k) result.values[static_cast<size_t>(kept[k])] = x[k];
}

}  // namespace

EngineResult SolveInteger(const PackingProblem& problem, SolveWatch& watch) {
    EngineResult result;
    result.values.resize(static_cast<size_t>(problem.columns));
    for (size_t j = 0; j < result.values.size(); ++j)
        result.values[j] = std::min(problem.columnUpper[j], kIntegerBound);
    // A column in no kept row is held by its bound alone and takes it; the search sees only the
    // others (an objective of several times 2147483647 would also swamp the engine's tolerances).
    std::vector<int> kept;
    const PackingProblem search = ColumnsInRows(problem, kIntegerBound, kept);
    double fixedPart = 0;
    for (const double v : result.values) fixedPart += v;
    if (search.columns == 0) {
        result.status = SolveStatus::kOptimal;
        result.bound = fixedPart;
        return result;
    }
    for (const int j : kept) fixedPart -= result.values[static_cast<size_t>(j)];

    try {
        SilentHandler silent;  // outlives the engine objects, which only borrow it
        OsiClpSolverInterface solver;
        solver.passInMessageHandler(&silent);
        solver.setHintParam(OsiDoReducePrint, true, OsiHintTry);
        const std::vector<double> ones(static_cast<size_t>(search.NonZeros()), 1.0);
        const std::vector<double> lower(static_cast<size_t>(search.columns), 0.0);
        const std::vector<double> objective(static_cast<size_t>(search.columns), 1.0);
        solver.loadProblem(search.columns, search.rows, search.columnStarts.data(),
                           search.rowIndices.data(), ones.data(), lower.data(),
                           search.columnUpper.data(), objective.data(), nullptr,
                           search.rowUpper.data());
        solver.setObjSense(-1.0);
        Watch(solver, watch, true);

        // The relaxation, and from it an incumbent and a whole bound. The single-cell rows are
        // bounds already, so CLP's presolve would only cost time.
        solver.setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
        solver.initialSolve();
        if (!solver.isProvenOptimal()) {
            // x = 0 is feasible and every column bounded: only a stop or a failure ends here. A
            // stop still hands over a solution: x = 0 with every column raised into the room its
            // rows leave, which proves no bound.
            const Standing none{false, 0, kInfinity, 0};
            result.bound = kInfinity;
            if (!watch.ShouldStop(none, false)) {
                result.values.clear();
                result.status = SolveStatus::kFailed;
                return result;
            }
            const std::vector<double> zero(static_cast<size_t>(search.columns), 0.0);
            Place(kept, FloorAndFill(search, zero.data()), result);
            result.status = StoppedStatus(watch.Reason(), false, false);
            return result;
        }
        const double rootBound = WholeBound(DualBound(search, solver.getRowPrice()), kInfinity);
        std::vector<double> incumbent;
        {
            std::unique_ptr<OsiSolverInterface> diving(solver.clone());
            incumbent = Dive(search, *diving);
        }
        double best = Objective(incumbent);
        Place(kept, incumbent, result);
        result.bound = rootBound + fixedPart;
        if (best >= rootBound) {
            result.status = SolveStatus::kOptimal;
            return result;
        }
        if (watch.ShouldStop(Standing{true, best + fixedPart, rootBound + fixedPart, 0}, true)) {
            result.status = StoppedStatus(watch.Reason(), false, false);
            return result;
        }

        for (int j = 0; j < search.columns; ++j) solver.setInteger(j);
        Watch(solver, watch, false);
        // CBC's preprocessing finds the cliques of rows of right part 1 and strengthens rows; on
        // a dense matrix it costs more than it saves. The model it makes has columns of its own,
        // so the incumbent goes in as the cutoff there.
        CglPreProcess process;
        process.passInMessageHandler(&silent);
        OsiSolverInterface* reduced = IsDense(search) ? nullptr : process.preProcess(solver, false, 5);
        // The model works on its own copy of the solver. An incumbent one short of the bound goes
        // in as the first solution, which leaves only the proof; further below it is only the
        // cutoff, so that the search still dives for solutions of its own first.
        std::unique_ptr<CbcModel> owner(new CbcModel(reduced != nullptr ? *reduced : solver));
        CbcModel& model = *owner;
        Silence(model, silent);
        // Where CBC's best solution ends up: its own array, or the original solver's after the
        // preprocessing is undone.
        const double* found = nullptr;
        try {
            // One short of the bound, only the proof is left: no heuristics.
            const bool proofOnly = best + 1 >= rootBound;
            Configure(model, watch, rootBound, best, fixedPart, !proofOnly);
            if (reduced == nullptr && proofOnly)
                model.setBestSolution(incumbent.data(), search.columns, COIN_DBL_MAX, true);
            else {
                // Both: the cutoff prunes the nodes, and the best objective keeps the search's own
                // first solutions, worse than the incumbent, from taking the cutoff back.
                model.setCutoff(-best - 1 + kCutoffSlack);
                model.setObjValue(best);
            }
            model.branchAndBound();
            if (model.bestSolution() != nullptr && reduced != nullptr) {
                model.solver()->setColSolution(model.bestSolution());
                process.postProcess(*model.solver());
                found = solver.getColSolution();
            } else {
                found = model.bestSolution();
            }
        } catch (const std::bad_alloc&) {
            // See SolveInteger in Engines.h: destroying the model now could free blocks twice.
            static_cast<void>(owner.release());
            throw;
        }
        result.nodes = model.getNodeCount();
        if (found != nullptr) {
            // CBC's values carry its tolerances; floored, mended and filled they are whole and keep
            // every row, and no worse.
            const std::vector<double> mended = FloorAndFill(search, found);
            if (Objective(mended) > best) {
                best = Objective(mended);
                Place(kept, mended, result);
            }
        }
        // A search that ran to its end proved that nothing beats the best solution it was given or
        // found ("infeasible" means nothing beats the incumbent).
        const bool complete = watch.Reason() == StopReason::kNone &&
                              (model.isProvenOptimal() || model.isProvenInfeasible());
        const double bound =
            complete ? best : std::max(best, SearchBound(model, rootBound));
        result.bound = bound + fixedPart;
        result.status = complete || best >= bound ? SolveStatus::kOptimal
                                                  : StoppedStatus(watch.Reason(),
                                                                  model.isSecondsLimitReached(),
                                                                  model.isAbandoned());
        return result;
    } catch (const CoinError& error) {
        throw SolverError("CBC: " + error.className() + "::" + error.methodName() + ": " +
                          error.message());
    }
}

}  // namespace orvanta_solver
