#include "TreeSearch.h"

#include <CbcHeuristic.hpp>
#include <CbcHeuristicDiveCoefficient.hpp>
#include <CbcHeuristicFPump.hpp>
#include <CbcHeuristicLocal.hpp>
#include <CbcModel.hpp>
#include <CglPreProcess.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <new>
#include <system_error>
#include <utility>

#include "Rounding.h"
#include "Silence.h"
#include "WatchHandlers.h"

namespace orvanta_solver {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Two solutions differ by a whole number, so a search prunes every node that cannot beat the
// cutoff by almost one; the cutoff itself lies just above "one below the target", in the
// engine's minimizing sense.
constexpr double kCutoffIncrement = 0.999;
constexpr double kCutoffSlack = 1e-3;

// The search's own settings: no cut generators (their rows are dense on these matrices and slow
// every node); as heuristics rounding, the feasibility pump, the combination of solutions and
// diving on the coefficients (the one that finds the sensor models' optima early). RINS is left
// out: on right parts near 2^31 it drives CLP into an assertion that aborts the process. best is
// the incumbent's objective, which the progress is told while the search has nothing better. The
// model copies the heuristics it is given.
void Configure(CbcModel& model, SolveWatch& watch, double rootBound, double best, bool heuristics,
               const SearchSettings& settings) {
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
    model.setCutoffIncrement(kCutoffIncrement);
    WatchAndBranch(model, watch, rootBound, best, settings);
}

// CBC's events for a search that lasts across rounds: the watch's handler, if the search has one,
// and at every node the gate, which holds the search there between rounds. The search ends at the
// first node after it has found a solution above best: the rounds take it and start again from it.
// Copies that CBC hands to the models of its own heuristics pass only the watch's events on.
class GateHandler : public CbcEventHandler {
public:
    GateHandler(NodeGate& gate, const CbcEventHandler* watch, double best, const CbcModel& search)
        : gate_(&gate),
          watch_(watch != nullptr ? watch->clone() : nullptr),
          best_(best),
          search_(&search) {}
    GateHandler(const GateHandler& other)
        : CbcEventHandler(other),
          gate_(other.gate_),
          watch_(other.watch_ ? other.watch_->clone() : nullptr),
          best_(other.best_),
          search_(other.search_) {}
    GateHandler& operator=(const GateHandler&) = delete;
    ~GateHandler() override = default;

    CbcAction event(CbcEvent whichEvent) override {
        if (watch_) {
            watch_->setModel(model_);
            if (watch_->event(whichEvent) == stop) return stop;
        }
        if (whichEvent != node || model_ != search_) return noAction;
        if (model_->bestSolution() != nullptr && model_->getObjValue() > best_ + 0.5) return stop;
        return gate_->Proceed(model_->getNodeCount()) ? noAction : stop;
    }
    CbcEventHandler* clone() const override { return new GateHandler(*this); }

private:
    NodeGate* gate_;
    std::unique_ptr<CbcEventHandler> watch_;
    double best_;
    const CbcModel* search_;  // the search that the gate holds
};

}  // namespace

void WatchAndBranch(CbcModel& model, SolveWatch& watch, double rootBound, double best,
                    const SearchSettings& settings) {
    model.setNumberStrong(static_cast<int>(settings.strongCandidates));
    model.setNumberBeforeTrust(static_cast<int>(settings.trustAfter));
    KeepWorkRegions(model, settings);
    if (!watch.Watches()) return;
    const CbcWatchHandler handler(watch, rootBound, best);
    model.passInEventHandler(&handler);
    model.setUseElapsedTime(true);
    if (watch.HasTimeLimit()) model.setMaximumSeconds(watch.Remaining());
}

const double* BestInColumnsOf(CbcModel& model, CglPreProcess& process, bool preprocessed,
                              OsiClpSolverInterface& lp) {
    if (model.bestSolution() == nullptr || !preprocessed) return model.bestSolution();
    model.solver()->setColSolution(model.bestSolution());
    process.postProcess(*model.solver());
    return lp.getColSolution();
}

void AskAtLeast(CbcModel& model, double target) {
    model.setCutoffIncrement(kCutoffIncrement);
    model.setCutoff(-target + kCutoffSlack);
    model.setObjValue(target - 1);
}

void KeepWorkRegions(CbcModel& model, const SearchSettings& settings) {
    constexpr unsigned kKeepWorkRegions = 1;
    if (settings.keepWorkRegions == 0) return;
    if (auto* clp = dynamic_cast<OsiClpSolverInterface*>(model.solver()))
        clp->setSpecialOptions(clp->specialOptions() | kKeepWorkRegions);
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

Level SearchTarget(const PackingProblem& search, OsiClpSolverInterface& lp, double target,
                   const TargetBounds* cut, const std::vector<double>& incumbent, double bound,
                   long long budget, SolveWatch& watch, const SearchSettings& settings,
                   NodeGate* gate, int threads) {
    Level level;
    const double best = Objective(incumbent);
    SilentHandler silent;  // outlives the engine objects, which only borrow it
    Silence(lp, silent);
    if (cut != nullptr) {
        for (int j = 0; j < search.columns; ++j) {
            lp.setColLower(j, cut->columnLower[static_cast<size_t>(j)]);
            lp.setColUpper(j, cut->columnUpper[static_cast<size_t>(j)]);
        }
        for (int i = 0; i < search.rows; ++i)
            if (cut->rowLower[static_cast<size_t>(i)] > 0)
                lp.setRowLower(i, cut->rowLower[static_cast<size_t>(i)]);
    }
    Watch(*lp.getModelPtr(), watch, false);
    // CBC's preprocessing finds the cliques of rows of right part 1 and strengthens rows; on a
    // dense matrix it costs more than it saves. On a cut-down problem, "infeasible" is a proof.
    const bool dense = IsDense(search, settings);
    CglPreProcess process;
    Silence(process, silent);
    OsiSolverInterface* reduced = nullptr;
    if (!dense) {
        reduced = process.preProcess(lp, false, static_cast<int>(settings.preprocessPasses));
        if (reduced == nullptr && cut != nullptr) {
            level.complete = !watch.ShouldStop();
            level.bound = level.complete ? target - 1 : bound;
            return level;
        }
    }
    std::unique_ptr<CbcModel> owner(new CbcModel(reduced != nullptr ? *reduced : lp));
    CbcModel& model = *owner;
    Silence(model, silent);
    // Where CBC's best solution ends up: its own array, or the copy's after the preprocessing is
    // undone.
    const double* found = nullptr;
    try {
        // One short of the bound, only the proof is left: no heuristics.
        Configure(model, watch, bound, best, best + 1 < bound, settings);
        model.setMaximumNodes(static_cast<int>(std::min<long long>(budget, INT_MAX)));
        // Thread mode 1: CBC's deterministic tree search, which hands the nodes to its threads
        // in fixed batches; its node event still comes from the search's own thread.
        if (threads > 1 && CbcModel::haveMultiThreadSupport()) {
            model.setNumberThreads(threads);
            model.setThreadMode(1);
        }
        if (gate != nullptr) {
            const GateHandler gated(*gate, model.getEventHandler(), best, model);
            model.passInEventHandler(&gated);
        }
        if (cut == nullptr && dense && best + 1 >= bound)
            model.setBestSolution(incumbent.data(), search.columns, COIN_DBL_MAX, true);
        else
            AskAtLeast(model, target);
        model.branchAndBound();
        found = BestInColumnsOf(model, process, reduced != nullptr, lp);
    } catch (const std::bad_alloc&) {
        // See SolveInteger in Engines.h: destroying the model now could free blocks twice.
        static_cast<void>(owner.release());
        throw;
    }
    level.nodes = model.getNodeCount();
    // CBC's values carry its tolerances; floored, mended and filled they are whole and keep every
    // row. Only a solution above the incumbent is news.
    double proven = target - 1;
    if (found != nullptr) {
        level.solution = FloorAndFill(search, found);
        proven = std::max(proven, WholeObjective(found, search.columns));
        if (Objective(level.solution) <= best) level.solution.clear();
    }
    level.abandoned = model.isAbandoned();
    level.complete = watch.Reason() == StopReason::kNone &&
                     (model.isProvenOptimal() || model.isProvenInfeasible());
    // Complete, the best solution of at least the target is the optimum, or there is none. Either
    // way no solution below the target is above target - 1.
    if (level.complete)
        level.bound = std::max(proven, level.solution.empty() ? target - 1
                                                              : Objective(level.solution));
    else
        level.bound = std::max(target - 1, SearchBound(model, bound));
    return level;
}

RoundSearch::RoundSearch(const PackingProblem& search, const OsiClpSolverInterface& root,
                         double target, std::unique_ptr<TargetBounds> cut,
                         std::vector<double> start, double bound, SolveWatch& watch,
                         const SearchSettings& settings, int threads)
    : search_(search),
      root_(CopyOf(root)),
      target_(target),
      cut_(std::move(cut)),
      start_(std::move(start)),
      bound_(bound),
      watch_(watch),
      settings_(settings),
      threads_(threads) {
    if (!Possible()) return;
    try {
        lasting_ = std::make_unique<LastingSearch<Level>>(
            [this](NodeGate& gate) { return Search(*root_, INT_MAX, &gate); });
    } catch (const std::system_error&) {
        // No thread to spare: the search starts again each round.
    }
}

RoundSearch::~RoundSearch() = default;

Level RoundSearch::Run(long long budget) {
    if (!lasting_) {
        const std::unique_ptr<OsiClpSolverInterface> lp = CopyOf(*root_);
        return Search(*lp, budget, nullptr);
    }
    allowed_ = std::min(allowed_, kMostAllowed - budget) + budget;
    Level level;
    // The progress is told from this thread: with one thread, the host hears only from the
    // thread that called the solve (SolveWatch), and the lasting search tells its standing to
    // the watch alone.
    std::function<void()> tell;
    if (watch_.Watches()) tell = [this] { watch_.Tell(Standing{false, 0, kInfinity, 0}, true); };
    ended_ = lasting_->RunTo(allowed_, level, tell);
    if (!ended_) {
        level = Level{};
        level.bound = bound_;
        level.nodes = lasting_->Nodes();
    }
    const long long total = level.nodes;
    level.nodes = total - counted_;
    counted_ = total;
    return level;
}

Level RoundSearch::Search(OsiClpSolverInterface& lp, long long budget, NodeGate* gate) {
    return SearchTarget(search_, lp, target_, cut_.get(), start_, bound_, budget, watch_,
                        settings_, gate, threads_);
}

}  // namespace orvanta_solver
