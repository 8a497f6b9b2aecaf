// The integer variant on CBC, with CLP solving the linear relaxations through OsiClp.
#include <CbcHeuristic.hpp>
#include <CbcHeuristicFPump.hpp>
#include <CbcHeuristicGreedy.hpp>
#include <CbcHeuristicLocal.hpp>
#include <CbcHeuristicRINS.hpp>
#include <CbcModel.hpp>
#include <CbcStrategy.hpp>
#include <CglClique.hpp>
#include <CglPreProcess.hpp>
#include <CglFlowCover.hpp>
#include <CglGomory.hpp>
#include <CglKnapsackCover.hpp>
#include <CglMixedIntegerRounding2.hpp>
#include <CglProbing.hpp>
#include <CglTwomir.hpp>
#include <CglZeroHalf.hpp>
#include <CoinError.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Engines.h"
#include "SilentHandler.h"

namespace orvanta_solver {

namespace {

// How often a cut generator runs, in CbcModel's terms: -98 is "at the root, and in the tree only
// while it moves the bound" (CBC's command line "ifmove"), -99 "at the root only".
constexpr int kIfMove = -98;
constexpr int kRootOnly = -99;
constexpr int kPreProcessPasses = 10;

// The search of CBC's command-line default: the same cut generators and heuristics, with
// CbcStrategyDefault for preprocessing, strong branching and the rest. Every setting of the integer
// search lives here.
void ConfigureDefaultSearch(CbcModel& model) {
    CglProbing probing;
    probing.setUsingObjective(1);
    probing.setMaxPass(1);
    probing.setMaxPassRoot(1);
    probing.setMaxProbe(10);
    probing.setMaxProbeRoot(50);
    probing.setMaxLook(10);
    probing.setMaxLookRoot(50);
    probing.setMaxElements(200);
    probing.setRowCuts(3);
    model.addCutGenerator(&probing, kIfMove, "Probing");
    CglGomory gomory;
    gomory.setLimitAtRoot(1000);
    gomory.setLimit(50);
    model.addCutGenerator(&gomory, kIfMove, "Gomory");
    CglKnapsackCover knapsack;
    model.addCutGenerator(&knapsack, kIfMove, "Knapsack");
    CglClique clique;
    clique.setStarCliqueReport(false);
    clique.setRowCliqueReport(false);
    model.addCutGenerator(&clique, kIfMove, "Clique");
    CglMixedIntegerRounding2 rounding;
    model.addCutGenerator(&rounding, kIfMove, "MixedIntegerRounding2");
    CglFlowCover flowCover;
    model.addCutGenerator(&flowCover, kIfMove, "FlowCover");
    CglTwomir twomir;
    model.addCutGenerator(&twomir, kRootOnly, "TwoMirCuts");
    CglZeroHalf zeroHalf;
    model.addCutGenerator(&zeroHalf, kIfMove, "ZeroHalf");

    CbcRounding roundingHeuristic(model);
    model.addHeuristic(&roundingHeuristic, "Rounding");
    CbcHeuristicFPump pump(model);
    model.addHeuristic(&pump, "FPump");
    CbcHeuristicGreedyCover greedyCover(model);
    model.addHeuristic(&greedyCover, "GreedyCover");
    CbcHeuristicGreedyEquality greedyEquality(model);
    model.addHeuristic(&greedyEquality, "GreedyEquality");
    CbcHeuristicLocal combine(model);
    model.addHeuristic(&combine, "CombineSolutions");
    CbcHeuristicRINS rins(model);
    model.addHeuristic(&rins, "RINS");

    // Both calls copy: the generators and heuristics above may go out of scope. Preprocessing is
    // not left to the strategy: its postprocessing there does not restore the original columns'
    // values (an odd cycle came back as its LP solution), so SolveInteger runs it itself.
    CbcStrategyDefault strategy(1, 5, 5);
    model.setStrategy(strategy);
}

// The engine's objects keep their own copies of a handler's settings, so every one is set.
void Silence(CbcModel& model, SilentHandler& silent) {
    model.passInMessageHandler(&silent);
    model.setLogLevel(0);
    model.solver()->passInMessageHandler(&silent);
    model.solver()->setHintParam(OsiDoReducePrint, true, OsiHintTry);
}

}  // namespace

EngineResult SolveInteger(const PackingProblem& problem) {
    const size_t columns = static_cast<size_t>(problem.columns);
    std::vector<double> upper(columns);
    for (size_t j = 0; j < columns; ++j)
        upper[j] = std::min(problem.columnUpper[j], static_cast<double>(std::numeric_limits<int>::max()));
    // Without rows left the bounds, whole numbers, are the optimum.
    if (problem.rows == 0) {
        EngineResult result;
        result.status = SolveStatus::kOptimal;
        result.values = upper;
        return result;
    }
    try {
        SilentHandler silent;  // outlives the engine objects, which only borrow it
        OsiClpSolverInterface solver;
        solver.passInMessageHandler(&silent);
        solver.setHintParam(OsiDoReducePrint, true, OsiHintTry);

        const std::vector<double> ones(static_cast<size_t>(problem.NonZeros()), 1.0);
        const std::vector<double> lower(columns, 0.0);
        const std::vector<double> objective(columns, 1.0);
        solver.loadProblem(problem.columns, problem.rows, problem.columnStarts.data(),
                           problem.rowIndices.data(), ones.data(), lower.data(), upper.data(),
                           objective.data(), nullptr, problem.rowUpper.data());
        solver.setObjSense(-1.0);
        for (int j = 0; j < problem.columns; ++j) solver.setInteger(j);

        // The root relaxation without CLP's presolve: with it, it takes 4.2 s instead of 0.08 s
        // on the dense 1000 x 1000 instance.
        solver.setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
        solver.initialSolve();

        // The search runs on a reduced copy that the preprocessor owns; postProcess carries the
        // best solution back into `solver`, on the original columns.
        CglPreProcess process;
        process.passInMessageHandler(&silent);
        OsiSolverInterface* reduced = process.preProcess(solver, false, kPreProcessPasses);
        EngineResult result;
        if (reduced == nullptr) {
            result.status = SolveStatus::kInfeasible;
            return result;
        }
        reduced->passInMessageHandler(&silent);

        CbcModel model(*reduced);  // works on its own copy of the reduced solver
        Silence(model, silent);
        ConfigureDefaultSearch(model);
        model.branchAndBound();

        result.status = MapEngineStatus(Engine::kCbc, model.status(), model.secondaryStatus());
        if (model.bestSolution() == nullptr) return result;
        process.postProcess(*model.solver());
        const double* values = solver.getColSolution();
        result.values.assign(values, values + problem.columns);
        return result;
    } catch (const CoinError& error) {
        throw SolverError("CBC: " + error.className() + "::" + error.methodName() + ": " +
                          error.message());
    }
}

}  // namespace orvanta_solver
