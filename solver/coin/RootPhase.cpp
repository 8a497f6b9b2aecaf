#include "RootPhase.h"

#include <CbcHeuristic.hpp>
#include <CbcHeuristicDiveCoefficient.hpp>
#include <CbcHeuristicFPump.hpp>
#include <CbcHeuristicLocal.hpp>
#include <CbcModel.hpp>
#include <CglClique.hpp>
#include <CglFlowCover.hpp>
#include <CglGomory.hpp>
#include <CglKnapsackCover.hpp>
#include <CglMixedIntegerRounding2.hpp>
#include <CglPreProcess.hpp>
#include <CglProbing.hpp>
#include <CglTwomir.hpp>
#include <CglZeroHalf.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "Rounding.h"
#include "Silence.h"
#include "WatchHandlers.h"

namespace orvanta_solver {

namespace {

// CBC's "only at the root" for a cut generator: their rows are dense on these matrices and would
// slow every node after it.
constexpr int kRootOnly = -99;

// The cut generators of CBC's default strategy, each at the root only, in its order: probing,
// Gomory, knapsack covers, cliques, MIR, flow covers, two-step MIR, zero-half. The model copies
// the generators it is given.
void AddRootCuts(CbcModel& model) {
    CglProbing probing;
    probing.setUsingObjective(1);
    probing.setMaxPass(1);
    probing.setMaxPassRoot(1);
    probing.setMaxProbe(10);
    probing.setMaxProbeRoot(50);
    probing.setMaxLook(10);
    probing.setMaxLookRoot(50);
    probing.setRowCuts(3);
    model.addCutGenerator(&probing, kRootOnly, "Probing");
    CglGomory gomory;
    gomory.setLimit(50);
    model.addCutGenerator(&gomory, kRootOnly, "Gomory");
    CglKnapsackCover knapsack;
    model.addCutGenerator(&knapsack, kRootOnly, "Knapsack");
    CglClique clique;
    clique.setStarCliqueReport(false);
    clique.setRowCliqueReport(false);
    model.addCutGenerator(&clique, kRootOnly, "Clique");
    CglMixedIntegerRounding2 rounding;
    model.addCutGenerator(&rounding, kRootOnly, "MixedIntegerRounding2");
    CglFlowCover flow;
    model.addCutGenerator(&flow, kRootOnly, "FlowCover");
    CglTwomir twomir;
    model.addCutGenerator(&twomir, kRootOnly, "TwoMirCuts");
    CglZeroHalf zeroHalf;
    model.addCutGenerator(&zeroHalf, kRootOnly, "ZeroHalf");
}

// CBC's rounding and feasibility pump at the root, the combination of solutions and diving on
// the coefficients. RINS is left out, as in the tree searches: on right parts near 2^31 it drives
// CLP into an assertion that aborts the process.
void AddHeuristics(CbcModel& model) {
    CbcRounding rounding(model);
    model.addHeuristic(&rounding);
    // The pump as the cbc program tunes it by default (its pumpTune 1005043 and passF 30): six
    // major passes, each with a cutoff above the last solution and a small branch and bound
    // on the columns that it leaves fractional.
    CbcHeuristicFPump pump(model);
    pump.setMaximumPasses(30);
    pump.setMaximumRetries(6);
    pump.setAccumulate(1);
    pump.setAbsoluteIncrement(0);
    pump.setWhen(13);
    pump.setFractionSmall(0.5);
    pump.setHeuristicName("feasibility pump");
    model.addHeuristic(&pump);
    CbcHeuristicLocal combine(model);
    model.addHeuristic(&combine);
    CbcHeuristicDiveCoefficient diving(model);
    model.addHeuristic(&diving);
}

}  // namespace

bool RootPhaseRuns(const PackingProblem& search, const SearchSettings& settings) {
    const double cells = static_cast<double>(search.rows) * static_cast<double>(search.columns);
    // A dense problem's rows are settled by the short search in a few milliseconds, far less
    // than the preprocessing alone.
    return settings.rootPhaseCells > 0 && cells <= settings.rootPhaseCells &&
           !IsDense(search, settings);
}

Level RunRootPhase(const PackingProblem& search, const OsiClpSolverInterface& root,
                   const std::vector<double>& incumbent, double bound, SolveWatch& watch,
                   const SearchSettings& settings, int attempt, long long mostNodes) {
    const bool second = attempt > 0;
    const long long passes = second ? settings.rootPhase2Passes : settings.rootPhasePasses;
    const long long cuts = second ? settings.rootPhase2Cuts : settings.rootPhaseCuts;
    const long long nodes =
        std::min(mostNodes, attempt == 2   ? settings.rootPhase3Nodes
                            : attempt == 1 ? settings.rootPhase2Nodes
                                           : settings.rootPhaseNodes);
    Level level;
    level.bound = bound;
    const double best = Objective(incumbent);
    SilentHandler silent;  // outlives the engine objects, which only borrow it
    const std::unique_ptr<OsiClpSolverInterface> lp = CopyOf(root);
    Silence(*lp, silent);
    Watch(*lp->getModelPtr(), watch, false);
    CglPreProcess process;
    Silence(process, silent);
    OsiSolverInterface* reduced = nullptr;
    if (passes > 0) reduced = process.preProcess(*lp, false, static_cast<int>(passes));
    // x = 0 keeps every row, so a preprocessing that finds the problem infeasible has failed:
    // the phase then works on the problem as it is.
    std::unique_ptr<CbcModel> owner(new CbcModel(reduced != nullptr ? *reduced : *lp));
    CbcModel& model = *owner;
    Silence(model, silent);
    const double* found = nullptr;
    try {
        if (cuts != 0) AddRootCuts(model);
        AddHeuristics(model);
        WatchAndBranch(model, watch, bound, best, settings);
        model.setMaximumNodes(static_cast<int>(std::min<long long>(nodes, INT_MAX)));
        // The third attempt starts without the incumbent's cutoff: its pump then climbs from
        // the solutions below the incumbent, as the cbc program's does, and can end above it.
        if (attempt < 2) AskAtLeast(model, best + 1);
        model.branchAndBound();
        found = BestInColumnsOf(model, process, reduced != nullptr, *lp);
    } catch (const std::bad_alloc&) {
        // See SolveInteger in Engines.h: destroying the model now could free blocks twice.
        static_cast<void>(owner.release());
        throw;
    }
    level.nodes = model.getNodeCount();
    // Mapped back, CBC's values carry its tolerances: floored, mended and filled they are whole,
    // and the check on the search's own rows decides whether the solution is taken.
    bool mapped = true;
    double reached = best;
    if (found != nullptr) {
        std::vector<double> solution = FloorAndFill(search, found);
        mapped = KeepsEveryRow(search, solution);
        // A unit lost to the mending is not proven away: the bound keeps CBC's own objective.
        reached = std::max({best, Objective(solution), WholeObjective(found, search.columns)});
        if (mapped && Objective(solution) > best) level.solution = std::move(solution);
    }
    // An abandoned search or a solution that did not map back proves nothing.
    if (model.isAbandoned() || !mapped) return level;
    level.complete = watch.Reason() == StopReason::kNone &&
                     (model.isProvenOptimal() || model.isProvenInfeasible());
    if (level.complete)
        level.bound = reached;
    else
        level.bound = std::max(best, SearchBound(model, bound));
    return level;
}

}  // namespace orvanta_solver
