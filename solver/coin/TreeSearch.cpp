#include "TreeSearch.h"

#include <CbcModel.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <mutex>
#include <system_error>
#include <utility>

#include "RootPhase.h"
#include "WatchHandlers.h"

namespace orvanta_solver {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// CBC takes 2 to 99 threads; larger numbers are modes of its own.
constexpr long kMostBoundThreads = 64;

// CBC's events for a search that lasts across rounds: the watch's handler, if the search has one,
// and at every node the gate, which holds the search there between rounds. The search ends at the
// first node after it has found a solution above best: the rounds take it and start again from it.
// Copies that CBC hands to the models of its own heuristics pass only the watch's events on.
// On CBC's deterministic threads this one handler hears the nodes of every thread, several at
// once, each with the search's own model: the threads hand their nodes back to it only between
// batches, so its node count and best solution stand still while a batch runs, and every node of
// a batch meets the gate at the same count. The watch's copy, whose model is set at each event,
// is taken by one thread at a time; the gate takes any number.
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
        long long nodes = 0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (watch_) {
                watch_->setModel(model_);
                if (watch_->event(whichEvent) == stop) return stop;
            }
            if (whichEvent != node || model_ != search_) return noAction;
            if (model_->bestSolution() != nullptr && model_->getObjValue() > best_ + 0.5)
                return stop;
            nodes = model_->getNodeCount();
        }
        // Outside the lock: the gate may hold this thread until the next round.
        return gate_->Proceed(nodes) ? noAction : stop;
    }
    CbcEventHandler* clone() const override { return new GateHandler(*this); }

private:
    NodeGate* gate_;
    std::unique_ptr<CbcEventHandler> watch_;
    double best_;
    const CbcModel* search_;  // the search that the gate holds
    std::mutex mutex_;        // the watch's copy and the reads of the model, one thread at a time
};

}  // namespace

Level SearchTarget(const SearchContext& context, const TreeGoal& goal,
                   std::unique_ptr<OsiClpSolverInterface> lp, long long budget, NodeGate* gate) {
    const PackingProblem& search = context.problem;
    const SearchSettings& settings = context.settings;
    const double best = Objective(goal.incumbent);
    // A stop asked for before it starts leaves out the preprocessing too: it proves nothing.
    if (context.watch.ShouldStop()) {
        Level level;
        level.bound = goal.bound;
        return level;
    }
    CbcRun run(std::move(lp), &context.watch);
    if (const TargetBounds* cut = goal.cut) {
        OsiClpSolverInterface& bounded = run.Lp();
        for (int j = 0; j < search.columns; ++j) {
            bounded.setColLower(j, cut->columnLower[static_cast<size_t>(j)]);
            bounded.setColUpper(j, cut->columnUpper[static_cast<size_t>(j)]);
        }
        for (int i = 0; i < search.rows; ++i)
            if (cut->rowLower[static_cast<size_t>(i)] > 0)
                bounded.setRowLower(i, cut->rowLower[static_cast<size_t>(i)]);
    }
    // On clique rows under the bound the tree is mostly the proof (CliqueProof).
    const bool proof = !goal.branchAndCut && CliqueProof(context, best, goal.bound);
    if (proof) LeaveOutRows(run.Lp(), context, goal.cut != nullptr ? &goal.cut->rowLower : nullptr);
    // CBC's preprocessing finds the cliques of rows of right part 1 and strengthens rows; on a
    // dense matrix it costs more than it saves. On a cut-down problem, "infeasible" is a proof.
    const bool dense = IsDense(search, settings);
    const int passes =
        goal.branchAndCut ? goal.passes : static_cast<int>(settings.preprocessPasses);
    if (!dense && passes > 0 && !run.Preprocess(passes) && goal.cut != nullptr) {
        Level level;
        level.complete = !context.watch.ShouldStop();
        level.bound = level.complete ? goal.target - 1 : goal.bound;
        return level;
    }
    const double* found = run.Search([&](CbcModel& model) {
        if (goal.branchAndCut) AddCuts(model, false);
        // One short of the bound, only the proof is left: no heuristics.
        if (best + 1 < goal.bound)
            AddHeuristics(model, goal.branchAndCut, goal.branchAndCut && RinsFits(search));
        DiveAtRootOnly(model, settings);
        PruneByWholeUnits(model);
        WatchAndBranch(model, context.watch, goal.bound, best, settings);
        if (proof) ProveOnCliques(model, context, best, goal.bound);
        StrongToFirstFactorization(model, settings);
        model.setMaximumNodes(static_cast<int>(std::min<long long>(budget, INT_MAX)));
        // Thread mode 1: CBC's deterministic tree search, which hands the nodes to its threads
        // in fixed batches; its threads tell their nodes' events to the handlers set here from
        // their own threads (GateHandler).
        if (goal.threads > 1 && CbcModel::haveMultiThreadSupport()) {
            model.setNumberThreads(goal.threads);
            model.setThreadMode(1);
        }
        if (gate != nullptr) {
            const GateHandler gated(*gate, model.getEventHandler(), best, model);
            model.passInEventHandler(&gated);
        }
        if (goal.cut == nullptr && dense && best + 1 >= goal.bound)
            model.setBestSolution(goal.incumbent.data(), search.columns, COIN_DBL_MAX, true);
        else
            AskAtLeast(model, goal.target);
    });
    // Only a solution above the incumbent is news; complete, the best solution of at least the
    // target is the optimum, or there is none: either way no solution below the target is above
    // target - 1.
    return Outcome(run.Model(), found, search, best, goal.target - 1, goal.bound, context.watch);
}

int BoundThreads(const SearchContext& context) {
    const int solve = context.watch.Threads();
    if (solve <= 1) return 1;
    const double threads = context.settings.boundThreadShare * solve;
    return static_cast<int>(std::clamp(std::lround(threads), 1L, kMostBoundThreads));
}

int BesideThreads(const SearchContext& context) {
    const int left = context.watch.Threads() - 1;
    const double threads = context.settings.besideThreadShare * left;
    return static_cast<int>(std::clamp(std::lround(threads), 1L, kMostBoundThreads));
}

RoundSearch::RoundSearch(const SearchContext& context, double target,
                         std::unique_ptr<TargetBounds> cut, const RoundStart& start, int threads,
                         bool branchAndCut)
    : context_(context),
      root_(CopyOf(context.root)),
      target_(target),
      cut_(std::move(cut)),
      start_(start.incumbent),
      bound_(start.bound),
      threads_(threads),
      branchAndCut_(branchAndCut) {
    if (!Possible()) return;
    try {
        lasting_ = std::make_unique<LastingSearch<Level>>(
            [this](NodeGate& gate) { return Tree(std::move(root_), INT_MAX, &gate); });
    } catch (const std::system_error&) {
        // No thread to spare: the search starts again each round.
    }
}

RoundSearch::~RoundSearch() = default;

Level RoundSearch::Run(long long budget) {
    if (!lasting_) return Tree(CopyOf(*root_), budget, nullptr);
    allowed_ = std::min(allowed_, kMostAllowed - budget) + budget;
    Level level;
    // The progress is told from this thread: with one thread, the host hears only from the
    // thread that called the solve (SolveWatch), and the lasting search tells its standing to
    // the watch alone.
    std::function<void()> tell;
    SolveWatch& watch = context_.watch;
    if (watch.Watches()) tell = [&watch] { watch.Tell(Standing{false, 0, kInfinity, 0}, true); };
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

Level RoundSearch::Tree(std::unique_ptr<OsiClpSolverInterface> lp, long long budget,
                        NodeGate* gate) {
    const int passes = static_cast<int>(context_.settings.branchAndCutPasses);
    const TreeGoal goal{target_, cut_.get(), start_, bound_, threads_, branchAndCut_, passes};
    return SearchTarget(context_, goal, std::move(lp), budget, gate);
}

ShortSearch::ShortSearch(const SearchContext& context) : context_(context) {}

ShortSearch::~ShortSearch() = default;

int ShortSearch::Runs(const RoundStart& start) {
    const SearchSettings& settings = context_.settings;
    if (RootPhaseRuns(context_.problem, settings) && settings.rootPhaseInstead != 0) return 0;
    if (settings.shortInRounds != 0 && context_.watch.Threads() > 1) return 0;
    // One short of the bound, the search at the bound seeks the same on a problem cut down more.
    if (settings.oneShort == 2 && start.best + 1 >= start.bound) return 0;
    lp_ = CopyOf(context_.root);
    return 1;
}

Ask ShortSearch::Wants(const RoundStart& start, int /*index*/) const {
    return Ask{start.budget, true, false};
}

Level ShortSearch::Run(const RunStart& start) {
    const int threads = context_.settings.shortOnThreads != 0 ? BoundThreads(context_) : 1;
    const SearchSettings& settings = context_.settings;
    const TreeGoal goal{start.round.best + 1, nullptr,
                        start.round.incumbent, start.round.bound,
                        threads, settings.shortBranchAndCut != 0,
                        static_cast<int>(settings.branchAndCutPasses)};
    return SearchTarget(context_, goal, std::move(lp_), start.nodes);
}

AtBoundSearch::~AtBoundSearch() = default;

int AtBoundSearch::Runs(const RoundStart& start) {
    // It copies the engine objects here, on one thread, before any run starts.
    if (!search_ || !search_->GoesOn(start.bound)) {
        search_.reset();
        auto cut = std::make_unique<TargetBounds>(
            BoundsForTarget(context_.problem, context_.prices.data(), start.bound));
        const int threads = beside_ ? BesideThreads(context_) : BoundThreads(context_);
        search_ = std::make_unique<RoundSearch>(context_, start.bound, std::move(cut), start,
                                                threads);
    }
    return search_->Possible() ? 1 : 0;
}

bool AtBoundSearch::Alone(const RoundStart& start) const {
    const SearchSettings& settings = context_.settings;
    const bool threads = context_.watch.Threads() > 1 ? settings.proofAlone != 0
                                                      : settings.oneShort != 0;
    return !beside_ && threads && start.best + 1 >= start.bound;
}

Ask AtBoundSearch::Wants(const RoundStart& start, int /*index*/) const {
    const SearchSettings& settings = context_.settings;
    const long long budgets = beside_ ? settings.shortBesideBudgets : settings.boundBudgets;
    return Ask{budgets * start.budget, true, false};
}

Level AtBoundSearch::Run(const RunStart& start) {
    Level level = search_->Run(start.nodes);
    const double target = start.round.bound;
    const double reached = std::max(start.round.best, Objective(level.solution));
    level.settles = reached >= target || (level.complete && reached >= level.bound);
    // On one thread a bound lowered by one ends the round: the next plans its searches from it.
    if (context_.settings.oneShort >= 3 && context_.watch.Threads() <= 1 && level.complete)
        level.settles = true;
    return level;
}

bool AtBoundSearch::ProvesNone(double target) const {
    return search_ && search_->Target() == target && !search_->Possible();
}

AboveBestSearch::~AboveBestSearch() = default;

const char* AboveBestSearch::Name() const {
    return branchAndCut_ ? "branch and cut" : "search above the incumbent";
}

int AboveBestSearch::Runs(const RoundStart& start) {
    if (branchAndCut_ && context_.settings.branchAndCut == 0) return 0;
    if (!search_ || !search_->GoesOn(start.best, start.bound)) {
        search_.reset();
        search_ = std::make_unique<RoundSearch>(context_, start.best + 1, nullptr, start, 1,
                                                branchAndCut_);
    }
    return 1;
}

Ask AboveBestSearch::Wants(const RoundStart& start, int /*index*/) const {
    const long long budgets = branchAndCut_ ? context_.settings.branchAndCutBudgets : 1;
    return Ask{budgets * start.budget, true, false};
}

Level AboveBestSearch::Run(const RunStart& start) { return search_->Run(start.nodes); }

}  // namespace orvanta_solver
