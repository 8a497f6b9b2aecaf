#include "CbcRun.h"

#include <CbcHeuristic.hpp>
#include <CbcHeuristicDive.hpp>
#include <CbcHeuristicDiveCoefficient.hpp>
#include <CbcHeuristicFPump.hpp>
#include <CbcHeuristicLocal.hpp>
#include <CbcHeuristicRINS.hpp>
#include <CbcModel.hpp>
#include <CglClique.hpp>
#include <CglFlowCover.hpp>
#include <CglGomory.hpp>
#include <CglKnapsackCover.hpp>
#include <CglMixedIntegerRounding2.hpp>
#include <CglOddHole.hpp>
#include <CglPreProcess.hpp>
#include <CglProbing.hpp>
#include <CglTwomir.hpp>
#include <CglZeroHalf.hpp>
#include <ClpSolve.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Rounding.h"
#include "Silence.h"
#include "WatchHandlers.h"

namespace orvanta_solver {

namespace {

// Two solutions differ by a whole number, so a search prunes every node that cannot beat the
// cutoff by almost one; the cutoff itself lies just above "one below the target", in the
// engine's minimizing sense.
constexpr double kCutoffIncrement = 0.999;
constexpr double kCutoffSlack = 1e-3;

// CBC's "only at the root" for a cut generator, and "at the root, then as often as it pays".
constexpr int kRootOnly = -99;
constexpr int kWherePaying = -1;
// The largest right part on which RINS runs: far below the 2^31 where it has been seen to abort.
constexpr double kRinsRightParts = 1 << 20;

// Adds OsiClpSolverInterface's special options `options` on the model's solver.
void AddClpOptions(CbcModel& model, unsigned options) {
    if (auto* clp = dynamic_cast<OsiClpSolverInterface*>(model.solver()))
        clp->setSpecialOptions(clp->specialOptions() | options);
}

}  // namespace

CbcRun::CbcRun(std::unique_ptr<OsiClpSolverInterface> lp, SolveWatch* watch)
    : silent_(std::make_unique<SilentHandler>()), lp_(std::move(lp)) {
    Silence(*lp_, *silent_);
    LeaveSignalsAlone(*lp_);
    if (watch != nullptr) Watch(*lp_->getModelPtr(), *watch);
}

CbcRun::~CbcRun() = default;

bool CbcRun::Preprocess(int passes) {
    process_ = std::make_unique<CglPreProcess>();
    Silence(*process_, *silent_);
    reduced_ = process_->preProcess(*lp_, false, passes);
    return reduced_ != nullptr;
}

CbcModel& CbcRun::MakeModel() {
    model_ = std::make_unique<CbcModel>(reduced_ != nullptr ? *reduced_ : *lp_);
    Silence(*model_, *silent_);
    return *model_;
}

const double* CbcRun::BranchAndBound() {
    CbcModel& model = *model_;
    model.branchAndBound();
    if (model.bestSolution() == nullptr || reduced_ == nullptr) return model.bestSolution();
    model.solver()->setColSolution(model.bestSolution());
    process_->postProcess(*model.solver());
    return lp_->getColSolution();
}

Level Outcome(CbcModel& model, const double* found, const PackingProblem& problem, double best,
              double floor, double bound, const SolveWatch& watch) {
    Level level;
    level.nodes = model.getNodeCount();
    level.abandoned = model.isAbandoned();
    // CBC's values carry its tolerances; floored, mended and filled they are whole, and the check
    // on the search's own rows decides whether the solution is taken. A unit lost to the mending
    // is not proven away: the bound keeps CBC's own objective.
    bool mapped = true;
    double reached = floor;
    if (found != nullptr) {
        std::vector<double> solution = FloorAndFill(problem, found);
        mapped = KeepsEveryRow(problem, solution);
        reached = std::max({floor, Objective(solution), WholeObjective(found, problem.columns)});
        if (mapped && Objective(solution) > best) level.solution = std::move(solution);
    }
    // An abandoned search or a solution that did not map back proves nothing.
    level.bound = bound;
    if (level.abandoned || !mapped) return level;
    level.complete = watch.Reason() == StopReason::kNone &&
                     (model.isProvenOptimal() || model.isProvenInfeasible());
    level.bound = level.complete ? reached : std::max(floor, SearchBound(model, bound));
    return level;
}

Level Found(SolveWatch& watch, double bound, std::vector<double> solution) {
    Level level;
    if (solution.empty()) return level;
    watch.Tell(Standing{true, Objective(solution), bound, 0}, false);
    level.solution = std::move(solution);
    return level;
}

void LeaveSignalsAlone(OsiClpSolverInterface& lp) {
    // ClpSolve's special option 2 at 1: no interrupt handling. The other options stay CLP's
    // defaults, which the LP holds until it is told otherwise (nothing here tells it).
    constexpr int kInterruptHandling = 2;
    ClpSolve options;
    options.setSpecialOption(kInterruptHandling, 1);
    lp.setSolveOptions(options);
}

void PruneByWholeUnits(CbcModel& model) { model.setCutoffIncrement(kCutoffIncrement); }

void AskAtLeast(CbcModel& model, double target) {
    PruneByWholeUnits(model);
    model.setCutoff(-target + kCutoffSlack);
    model.setObjValue(target - 1);
}

void AddHeuristics(CbcModel& model, bool tuned, bool rins) {
    CbcRounding rounding(model);
    model.addHeuristic(&rounding);
    CbcHeuristicFPump pump(model);
    if (tuned) {
        // The cbc program's default pumpTune 1005043 and passF 30: six major passes, each with
        // a cutoff above the last solution and a small branch and bound on the columns that it
        // leaves fractional.
        pump.setMaximumPasses(30);
        pump.setMaximumRetries(6);
        pump.setAccumulate(1);
        pump.setAbsoluteIncrement(0);
        pump.setWhen(13);
        pump.setFractionSmall(0.5);
        pump.setHeuristicName("feasibility pump");
    }
    model.addHeuristic(&pump);
    CbcHeuristicLocal combine(model);
    model.addHeuristic(&combine);
    CbcHeuristicDiveCoefficient diving(model);
    model.addHeuristic(&diving);
    if (rins) {
        CbcHeuristicRINS around(model);
        model.addHeuristic(&around);
    }
}

void DiveAtRootOnly(CbcModel& model, const SearchSettings& settings) {
    // CBC's places for a heuristic, one bit each: before, during and after the root's cuts, and
    // the same after a solution of the heuristic before it (eight bits up).
    constexpr int kAtRoot = 0x7 | (0x7 << 8);
    if (settings.treeDiving != 0) return;
    for (int h = 0; h < model.numberHeuristics(); ++h)
        if (auto* dive = dynamic_cast<CbcHeuristicDive*>(model.heuristic(h)))
            dive->setWhereFrom(dive->whereFrom() & kAtRoot);
}

bool RinsFits(const PackingProblem& problem) {
    return std::all_of(problem.rowUpper.begin(), problem.rowUpper.end(),
                       [](double b) { return b <= kRinsRightParts; });
}

void AddCuts(CbcModel& model, bool rootOnly) {
    const int where = rootOnly ? kRootOnly : kWherePaying;
    CglProbing probing;
    probing.setUsingObjective(1);
    probing.setMaxPass(1);
    probing.setMaxPassRoot(1);
    probing.setMaxProbe(10);
    probing.setMaxProbeRoot(50);
    probing.setMaxLook(10);
    probing.setMaxLookRoot(50);
    probing.setRowCuts(3);
    model.addCutGenerator(&probing, where, "Probing");
    CglGomory gomory;
    gomory.setLimit(50);
    model.addCutGenerator(&gomory, where, "Gomory");
    CglKnapsackCover knapsack;
    model.addCutGenerator(&knapsack, where, "Knapsack");
    CglClique clique;
    clique.setStarCliqueReport(false);
    clique.setRowCliqueReport(false);
    model.addCutGenerator(&clique, where, "Clique");
    if (!rootOnly) {
        CglOddHole oddHole;
        oddHole.setMinimumViolation(0.005);
        oddHole.setMinimumViolationPer(0.00002);
        oddHole.setMaximumEntries(200);
        model.addCutGenerator(&oddHole, where, "OddHole");
    }
    CglMixedIntegerRounding2 rounding;
    model.addCutGenerator(&rounding, where, "MixedIntegerRounding2");
    CglFlowCover flow;
    model.addCutGenerator(&flow, where, "FlowCover");
    CglTwomir twomir;
    model.addCutGenerator(&twomir, kRootOnly, "TwoMirCuts");
    CglZeroHalf zeroHalf;
    model.addCutGenerator(&zeroHalf, where, "ZeroHalf");
}

void WatchAndBranch(CbcModel& model, SolveWatch& watch, double rootBound, double best,
                    const SearchSettings& settings) {
    model.setNumberStrong(static_cast<int>(settings.strongCandidates));
    model.setNumberBeforeTrust(static_cast<int>(settings.trustAfter));
    if (settings.strongIterations > 0) {
        model.setNumberStrongIterations(static_cast<int>(settings.strongIterations));
        model.solver()->setIntParam(OsiMaxNumIterationHotStart,
                                    static_cast<int>(settings.strongIterations));
    }
    KeepWorkRegions(model, settings);
    if (!watch.Watches()) return;
    const CbcWatchHandler handler(watch, rootBound, best);
    model.passInEventHandler(&handler);
    model.setUseElapsedTime(true);
    if (watch.HasTimeLimit()) model.setMaximumSeconds(watch.Remaining());
}

void KeepWorkRegions(CbcModel& model, const SearchSettings& settings) {
    constexpr unsigned kKeepWorkRegions = 1;
    if (settings.keepWorkRegions != 0) AddClpOptions(model, kKeepWorkRegions);
}

void StrongToFirstFactorization(CbcModel& model, const SearchSettings& settings) {
    constexpr unsigned kFirstFactorization = 32;
    if (settings.strongFirstFactorization != 0) AddClpOptions(model, kFirstFactorization);
}

bool CliqueProof(const SearchContext& context, double best, double bound) {
    const long long gap = context.settings.cliqueProofGap;
    return context.cliqueRows && gap > 0 && bound - best >= static_cast<double>(gap);
}

void LeaveOutRows(OsiClpSolverInterface& lp, const SearchContext& context,
                  const std::vector<double>* rowLower) {
    if (context.treeRowsOut == nullptr) return;
    std::vector<int> out;
    out.reserve(context.treeRowsOut->size());
    for (const int i : *context.treeRowsOut)
        if (rowLower == nullptr || (*rowLower)[static_cast<size_t>(i)] <= 0) out.push_back(i);
    if (!out.empty()) lp.deleteRows(static_cast<int>(out.size()), out.data());
}

void ProveOnCliques(CbcModel& model, const SearchContext& context, double best, double bound) {
    const SearchSettings& settings = context.settings;
    if (settings.treeCliqueCuts != 0) {
        CglClique clique;
        clique.setStarCliqueReport(false);
        clique.setRowCliqueReport(false);
        model.addCutGenerator(&clique, static_cast<int>(settings.treeCliqueCuts), "Clique");
    }
    const bool far = settings.proofStrongGap > 0 &&
                     bound - best >= static_cast<double>(settings.proofStrongGap);
    model.setNumberStrong(far ? 0 : static_cast<int>(settings.proofStrong));
}

bool IsDense(const PackingProblem& problem, const SearchSettings& settings) {
    const double cells = static_cast<double>(problem.rows) * static_cast<double>(problem.columns);
    return static_cast<double>(problem.NonZeros()) > settings.denseShare * cells;
}

void LoadRelaxation(OsiClpSolverInterface& solver, const PackingProblem& search) {
    const std::vector<double> ones(static_cast<size_t>(search.NonZeros()), 1.0);
    const std::vector<double> lower(static_cast<size_t>(search.columns), 0.0);
    const std::vector<double> objective(static_cast<size_t>(search.columns), 1.0);
    solver.loadProblem(search.columns, search.rows, search.columnStarts.data(),
                       search.rowIndices.data(), ones.data(), lower.data(),
                       search.columnUpper.data(), objective.data(), nullptr,
                       search.rowUpper.data());
    solver.setObjSense(-1.0);
}

double WholeObjective(const double* x, int columns) {
    long double sum = 0;
    for (int j = 0; j < columns; ++j) sum += x[j];
    return static_cast<double>(std::round(sum));
}

std::unique_ptr<OsiClpSolverInterface> CopyOf(const OsiClpSolverInterface& solver) {
    return std::unique_ptr<OsiClpSolverInterface>(
        dynamic_cast<OsiClpSolverInterface*>(solver.clone()));
}

}  // namespace orvanta_solver
