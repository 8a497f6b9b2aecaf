// The integer variant on CBC, with CLP solving the linear relaxations through OsiClp: the
// integer search as one object, a method per phase.
//
// First the root: the LP relaxation, on rows of right part 1 grown into maximal cliques and with
// rounds of the cliques it violates added (Cliques.h), a diving incumbent from it (Rounding.h)
// and a whole bound from its row prices; an incumbent at that bound is optimal and no search
// runs. On mid-size problems then CBC's heuristics at the root (RootPhase.h), which settle many
// of them. Then a short CBC search for anything better, and a first local search
// (LocalSearch.h). Then rounds of searches close the gap from both sides: local searches and
// neighbourhood searches around the incumbent (Neighbourhoods.h) raise it, and a CbcModel search
// for a solution at the bound, on the problem cut down by BoundsForTarget, either finds the
// optimum or lowers the bound by one (TreeSearch.h). The search works in its own columns (those
// in kept rows); the model's columns get its incumbent once, at the end.
#include <ClpSimplex.hpp>
#include <CoinError.hpp>
#include <CoinPackedVector.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Cliques.h"
#include "Engines.h"
#include "LocalSearch.h"
#include "Neighbourhoods.h"
#include "OsiDiveLp.h"
#include "PriceBounds.h"
#include "RootPhase.h"
#include "Rounding.h"
#include "SideBySide.h"
#include "Silence.h"
#include "TreeSearch.h"
#include "WatchHandlers.h"

namespace orvanta_solver {

namespace {

constexpr double kIntegerBound = std::numeric_limits<int>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// CBC takes 2 to 99 threads; larger numbers are modes of its own.
constexpr long kMostBoundThreads = 64;

// What ended a search that stopped before its proof: the watch's reason if it has one, otherwise
// the engine's own limits.
SolveStatus StoppedStatus(StopReason reason, bool secondsLimit) {
    switch (reason) {
        case StopReason::kTimeLimit: return SolveStatus::kTimeLimit;
        case StopReason::kGap: return SolveStatus::kGapReached;
        case StopReason::kCallback: return SolveStatus::kInterrupted;
        case StopReason::kNone: break;
    }
    return secondsLimit ? SolveStatus::kTimeLimit : SolveStatus::kLimitReached;
}

class IntegerSearch {
public:
    IntegerSearch(const PackingProblem& problem, SolveWatch& watch,
                  const SearchSettings& settings)
        : problem_(problem),
          watch_(watch),
          settings_(settings),
          original_(ColumnsInRows(problem, kIntegerBound, kept_)),
          graph_(settings.cliques != 0 ? ConflictGraph(original_)
                                       : ConflictGraph(PackingProblem{})),
          search_(StrengthenCliques(original_, graph_)) {
        // A column in no kept row is held by its bound alone and takes it; the search sees only
        // the others (an objective of several times 2147483647 would also swamp the engine's
        // tolerances). The watch tells the host the whole objective.
        size_t next = 0;
        for (int j = 0; j < problem.columns; ++j) {
            if (next < kept_.size() && kept_[next] == j) {
                ++next;
                continue;
            }
            fixed_ += std::min(problem.columnUpper[static_cast<size_t>(j)], kIntegerBound);
        }
        watch_.SetOffset(fixed_);
    }
    IntegerSearch(const IntegerSearch&) = delete;
    IntegerSearch& operator=(const IntegerSearch&) = delete;
    ~IntegerSearch() = default;

    EngineResult Run() {
        if (search_.columns == 0) {
            status_ = SolveStatus::kOptimal;
            bound_ = 0;
            return Finish();
        }
        if (Root()) {
            ShortSearch();
            FirstLocalSearch();
            while (best_ < bound_ && !failed_ && NodesLeft() > 0 && !watch_.ShouldStop())
                Round();
            if (best_ >= bound_)
                status_ = SolveStatus::kOptimal;
            else if (failed_)
                status_ = SolveStatus::kFailed;
            else if (watch_.Reason() == StopReason::kNone && NodesLeft() == 0)
                status_ = SolveStatus::kNodeLimit;
            else
                status_ = StoppedStatus(watch_.Reason(), true);
        }
        return Finish();
    }

private:
    // The relaxation, and from it an incumbent and a whole bound. False when that ends the
    // search: the incumbent is optimal, the solve is to stop, or the LP failed.
    bool Root() {
        solver_ = std::make_unique<OsiClpSolverInterface>();
        Silence(*solver_, silent_);
        LoadRelaxation(*solver_, search_);
        Watch(*solver_->getModelPtr(), watch_, true);
        // The single-cell rows are bounds already, so CLP's presolve would only cost time.
        solver_->setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
        solver_->initialSolve();
        if (!solver_->isProvenOptimal()) {
            // x = 0 is feasible and every column bounded: only a stop or a failure ends here. A
            // stop still hands over a solution: x = 0 with every column raised into the room its
            // rows leave, which proves no bound.
            watch_.Tell(Standing{false, 0, kInfinity, 0}, false);
            bound_ = kInfinity;
            if (!watch_.ShouldStop()) {
                status_ = SolveStatus::kFailed;
                delivers_ = false;
                return false;
            }
            const std::vector<double> zero(static_cast<size_t>(search_.columns), 0.0);
            incumbent_ = FloorAndFill(search_, zero.data());
            status_ = StoppedStatus(watch_.Reason(), false);
            return false;
        }
        AddViolatedCliques();
        bound_ = WholeBound(DualBound(search_, solver_->getRowPrice()), kInfinity);
        {
            std::unique_ptr<OsiSolverInterface> diving(solver_->clone());
            OsiDiveLp lp(*diving);
            incumbent_ = Dive(search_, lp, settings_);
        }
        best_ = Objective(incumbent_);
        if (best_ >= bound_) {
            status_ = SolveStatus::kOptimal;
            return false;
        }
        watch_.Tell(Standing{true, best_, bound_, 0}, true);
        if (watch_.ShouldStop()) {
            status_ = StoppedStatus(watch_.Reason(), false);
            return false;
        }
        for (int j = 0; j < search_.columns; ++j) solver_->setInteger(j);
        prices_.assign(solver_->getRowPrice(), solver_->getRowPrice() + search_.rows);
        lpValues_.assign(solver_->getColSolution(), solver_->getColSolution() + search_.columns);
        return true;
    }

    // Rounds of cliques that the root LP violates, added to the search's rows and its LP, while
    // they lower the LP's optimum by a thousandth or more. Every later search copies that LP. On a
    // dense matrix a clique row is as long as the rows and the LP barely moves: no rounds.
    void AddViolatedCliques() {
        if (graph_.Empty() || IsDense(search_, settings_)) return;
        double objective = Objective(std::vector<double>(
            solver_->getColSolution(), solver_->getColSolution() + search_.columns));
        for (long long round = 0; round < settings_.cliqueRounds; ++round) {
            if (watch_.ShouldStop()) return;
            const std::vector<std::vector<int>> cliques = ViolatedCliques(
                graph_, solver_->getColSolution(),
                static_cast<int>(std::min<long long>(settings_.cliqueCuts, INT_MAX)));
            if (cliques.empty()) return;
            search_ = WithCliqueRows(search_, cliques);
            for (const std::vector<int>& clique : cliques) {
                const std::vector<double> ones(clique.size(), 1.0);
                const CoinPackedVector row(static_cast<int>(clique.size()), clique.data(),
                                           ones.data());
                solver_->addRow(row, -kInfinity, 1.0);
            }
            solver_->resolve();
            if (!solver_->isProvenOptimal()) return;
            const double now = Objective(std::vector<double>(
                solver_->getColSolution(), solver_->getColSolution() + search_.columns));
            if (objective - now < 1e-3) return;
            objective = now;
        }
    }

    // Most models that the LP leaves open are decided by a short search for anything better
    // than the diving incumbent, the more nodes the smaller the problem.
    void ShortSearch() {
        budget_ = NodeBudget();
        if (watch_.ShouldStop()) return;
        if (RootPhaseRuns(search_, settings_)) {
            // A root phase that ends without its proof still leaves its solution and bound.
            for (const int attempt : {0, 1, 2}) {
                if (attempt > 0 && settings_.rootPhase2 == 0) break;
                // Without the cutoff the pump climbs from below, which pays only with room
                // under the bound (rootPhase3Gap); with less, the attempts before sought it.
                if (attempt == 2 && (settings_.rootPhase3 == 0 ||
                                     bound_ - best_ < static_cast<double>(settings_.rootPhase3Gap)))
                    break;
                if (NodesLeft() == 0) break;
                const Level level = RunRootPhase(search_, *solver_, incumbent_, bound_, watch_,
                                                 settings_, attempt, NodesLeft());
                nodes_ += level.nodes;
                if (!level.solution.empty()) Adopt(level.solution);
                bound_ = std::max(best_, std::min(bound_, level.bound));
                watch_.Tell(Standing{true, best_, bound_, nodes_}, true);
                if (best_ >= bound_ || watch_.ShouldStop()) return;
            }
            if (settings_.rootPhaseInstead != 0) return;
        }
        if (NodesLeft() == 0) return;  // the root phase took what the node limit allows
        const std::unique_ptr<OsiClpSolverInterface> lp = CopyOf(*solver_);
        const Level level =
            SearchTarget(search_, *lp, best_ + 1, nullptr, incumbent_, bound_,
                         std::min(budget_, NodesLeft()), watch_, settings_, nullptr,
                         settings_.shortOnThreads != 0 ? BoundThreads() : 1);
        nodes_ += level.nodes;
        failed_ = level.abandoned;
        if (!level.solution.empty()) Adopt(level.solution);
        bound_ = std::max(best_, std::min(bound_, level.bound));
    }

    // The local search climbs from the incumbent in steps that cost far less than a node. On a
    // dense matrix a step looks at most of it, and it is left out.
    void FirstLocalSearch() {
        local_ = !IsDense(search_, settings_);
        localFrom_ = best_;
        if (!local_ || best_ >= bound_ || failed_ || watch_.ShouldStop()) return;
        const std::vector<double> better = ImproveLocally(
            search_, incumbent_, 0, LocalEffort(settings_.localNodesFirst), watch_, settings_);
        if (Objective(better) <= best_) return;
        Adopt(better);
        watch_.Tell(Standing{true, best_, bound_, nodes_}, true);
    }

    // One round: the search for a solution at the bound on the problem cut down by
    // BoundsForTarget (complete without a solution, it lowers the bound by one), local and
    // neighbourhood searches around the incumbent, and the search for anything better than the
    // incumbent, which decides the models that the cut-down problem does not. Every search of a
    // round starts from what the round started with and has a node budget (the local search an
    // effort), and their results are taken in a fixed order: so the rounds depend neither on the
    // clock nor on the number of threads that run them side by side.
    void Round() {
        const std::vector<double> start = incumbent_;
        const double target = bound_;
        // Whether the search at the bound has found a solution there or proven the round's
        // incumbent optimal: nothing that the others find can then be better.
        std::atomic<bool> settled{false};
        const std::vector<std::function<Level()>> tasks = RoundTasks(start, target, settled);
        MergeRound(RunSideBySide(tasks, watch_.Threads()), target);
    }

    std::vector<std::function<Level()>> RoundTasks(const std::vector<double>& start,
                                                   double target, std::atomic<bool>& settled) {
        std::vector<Neighbourhood> around;
        if (best_ != aroundLp_) around.push_back({0, 0, settings_.neighbourhoodNodes});
        aroundLp_ = best_;
        for (int set = 0; set < NeighbourhoodSets(); ++set)
            for (long long k = 0; k < settings_.shareCount; ++k)
                around.push_back({settings_.shares[static_cast<size_t>(k)], ++seeds_,
                                  settings_.neighbourhoodNodes});
        std::vector<std::function<Level()>> tasks;
        tasks.reserve(around.size() + static_cast<size_t>(settings_.localSearches) + 2);
        // A better solution of the local search or a neighbourhood is told to the progress at
        // once; the round takes it at its end, and the gap is applied there too, so the rounds
        // stay the same.
        const auto found = [&watch = watch_, bound = bound_](std::vector<double> solution) {
            Level level;
            if (solution.empty()) return level;
            watch.Tell(Standing{true, Objective(solution), bound, 0}, false);
            level.solution = std::move(solution);
            return level;
        };
        // The two CBC searches go on from where the last round left them while what they search
        // for stays. They copy the engine objects here, on one thread, before any task runs. The
        // search at the bound comes first: on one thread, a time limit cuts the others short.
        if (!atBound_ || !atBound_->GoesOn(target)) {
            atBound_.reset();
            atBound_ = std::make_unique<RoundSearch>(
                search_, *solver_, target,
                std::make_unique<TargetBounds>(BoundsForTarget(search_, prices_.data(), target)),
                start, bound_, watch_, settings_, BoundThreads());
        }
        const std::pair<long long, long long> budgets = RoundBudgets(atBound_->Possible());
        if (atBound_->Possible())
            tasks.emplace_back([search = atBound_.get(), &settled, budget = budgets.first,
                                best = best_, target]() {
                Level level = budget > 0 ? search->Run(budget) : Level{};
                const double reached = std::max(best, Objective(level.solution));
                if (reached >= target || (level.complete && reached >= level.bound))
                    settled = true;
                return level;
            });
        // One short of the bound, only a solution at the bound is better: the search at the bound
        // finds it or proves there is none, on the problem most cut down, so with several threads
        // the round leaves the other searches out and its threads to that one.
        if (settings_.proofAlone != 0 && watch_.Threads() > 1 && atBound_->Possible() &&
            best_ + 1 >= target)
            return tasks;
        // Once the local search finds nothing from an incumbent, the rounds leave it out until a
        // search finds a better one (a model whose optimum is found has only its proof left).
        const long long effort = LocalEffort(settings_.localNodes);
        const bool runLocal = local_ && best_ != localFrom_;
        localFrom_ = best_;
        for (long long k = 0; runLocal && k < settings_.localSearches; ++k)
            tasks.emplace_back([this, &start, found, effort, seed = ++seeds_]() {
                std::vector<double> better =
                    ImproveLocally(search_, start, seed, effort, watch_, settings_);
                if (Objective(better) <= Objective(start)) better.clear();
                return found(std::move(better));
            });
        for (const Neighbourhood& where : around)
            tasks.emplace_back([this, &start, where, found]() {
                return found(SearchNeighbourhood(search_, start, lpValues_.data(), where, watch_,
                                                 settings_));
            });
        if (!aboveBest_ || !aboveBest_->GoesOn(best_, bound_)) {
            aboveBest_.reset();
            aboveBest_ = std::make_unique<RoundSearch>(search_, *solver_, best_ + 1, nullptr,
                                                       start, bound_, watch_, settings_);
        }
        tasks.emplace_back([search = aboveBest_.get(), budget = budgets.second]() {
            return budget > 0 ? search->Run(budget) : Level{};
        });
        // On one thread the tasks run in their order, and once the incumbent is proven optimal
        // the rest are left out. (With several they all run, so that the nodes too are the same
        // every time.)
        if (watch_.Threads() == 1)
            for (std::function<Level()>& task : tasks)
                task = [run = std::move(task), &settled]() { return settled ? Level{} : run(); };
        return tasks;
    }

    // The best solution of the round, the first of them on a tie; the least bound. The budget
    // doubles each round that leaves the bound undecided.
    void MergeRound(const std::vector<Level>& levels, double target) {
        bool decided = !atBound_->Possible();
        double least = atBound_->Possible() ? bound_ : target - 1;
        const std::vector<double>* better = nullptr;
        for (const Level& level : levels) {
            nodes_ += level.nodes;
            failed_ = failed_ || level.abandoned;
            least = std::min(least, level.bound);
            if (level.complete) decided = true;
            if (!level.solution.empty() &&
                Objective(level.solution) > (better ? Objective(*better) : best_))
                better = &level.solution;
        }
        if (better != nullptr) Adopt(*better);
        bound_ = std::max(best_, least);
        if (!decided) budget_ *= 2;
        watch_.Tell(Standing{true, best_, bound_, nodes_}, true);
    }

    // The incumbent placed into the model's columns, the others at their bounds.
    EngineResult Finish() {
        EngineResult result;
        result.status = status_;
        result.bound = bound_ + fixed_;
        result.nodes = nodes_;
        if (!delivers_) return result;
        // The search's rows hold the model's only through the cliques: its solution is checked
        // against the model's own rows.
        if (!KeepsEveryRow(original_, incumbent_))
            throw SolverError("integer search: its solution breaks a row of the model");
        result.values.resize(static_cast<size_t>(problem_.columns));
        for (size_t j = 0; j < result.values.size(); ++j)
            result.values[j] = std::min(problem_.columnUpper[j], kIntegerBound);
        for (size_t k = 0; k < incumbent_.size(); ++k)
            result.values[static_cast<size_t>(kept_[k])] = incumbent_[k];
        return result;
    }

    void Adopt(const std::vector<double>& better) {
        incumbent_ = better;
        best_ = Objective(incumbent_);
    }

    // The node budget of the short search and of the first round's searches: about the same
    // work on every size, as a node's LP costs about as much as the cells of the kept rows.
    long long NodeBudget() const {
        const double cells = std::max(1.0, static_cast<double>(search_.rows) *
                                               static_cast<double>(search_.columns));
        const double nodes =
            std::min(static_cast<double>(settings_.mostBudget), settings_.budgetCells / cells);
        return std::max(settings_.leastBudget, static_cast<long long>(nodes));
    }

    // The nodes that the node limit leaves (more than any budget without one). The tree searches
    // count them; the neighbourhood searches, like CBC's own heuristics, have fixed budgets and
    // do not.
    long long NodesLeft() const {
        const long long limit = watch_.NodeLimit();
        if (limit <= 0) return std::numeric_limits<long long>::max();
        return std::max(0LL, limit - nodes_);
    }

    // The budgets of a round's search at the bound (when it runs) and search above the incumbent.
    // They run side by side, so what the node limit leaves is split before the round starts:
    // in proportion to their budgets, each getting at least one node while two are left (one
    // left goes to the search at the bound).
    std::pair<long long, long long> RoundBudgets(bool atBound) const {
        const long long above = budget_;
        const long long bound = atBound ? settings_.boundBudgets * budget_ : 0;
        const long long left = NodesLeft();
        if (bound <= left - above) return {bound, above};
        if (!atBound) return {0, left};
        if (left <= 1) return {left, 0};
        const double share =
            static_cast<double>(bound) / (static_cast<double>(bound) + static_cast<double>(above));
        const long long first =
            std::clamp(static_cast<long long>(share * static_cast<double>(left)), 1LL, left - 1);
        return {first, left - first};
    }

    // The cells that the local search may look at for `nodes` nodes of the round's budget.
    long long LocalEffort(double nodes) const {
        const double cells =
            static_cast<double>(search_.rows) * static_cast<double>(search_.columns);
        return static_cast<long long>(
            std::min(nodes * static_cast<double>(budget_) * cells, 1e18));
    }

    // With several threads the round's other searches mostly wait for the search at the bound:
    // each thread beyond two searches one more set of neighbourhoods, with seeds of their own
    // (bench/DECISIONS.md#neighbourhood-sets). So from three threads on, the rounds depend on
    // their number.
    int NeighbourhoodSets() const {
        const long long sets = std::min<long long>(settings_.mostNeighbourhoodSets,
                                                   watch_.Threads() - 1);
        return static_cast<int>(std::max<long long>(1, sets));
    }

    // The search at the bound takes most of a round's time: with several threads its tree runs
    // on CBC's deterministic threads, more of them than the solve's, as they wait for each other
    // at every batch of nodes (bench/DECISIONS.md#bound-threads).
    int BoundThreads() const {
        if (watch_.Threads() <= 1) return 1;
        const double threads = settings_.boundThreadShare * watch_.Threads();
        return static_cast<int>(std::clamp(std::lround(threads), 1L, kMostBoundThreads));
    }

    const PackingProblem& problem_;
    SolveWatch& watch_;
    const SearchSettings& settings_;
    std::vector<int> kept_;  // kept_[k]: the model's column of the search's column k
    PackingProblem original_;  // the model's problem in the search's columns
    ConflictGraph graph_;      // of original_, empty when the settings leave cliques out
    PackingProblem search_;    // original_ with its cliques: the rows that the engines solve
    double fixed_ = 0;  // the objective of the columns that the search does not see
    SilentHandler silent_;  // outlives the engine objects, which only borrow it
    std::unique_ptr<OsiClpSolverInterface> solver_;  // the root LP, made by Root
    std::vector<double> prices_;
    std::vector<double> lpValues_;

    std::vector<double> incumbent_;  // in the search's columns
    double best_ = 0;
    double bound_ = 0;  // whole, proven for every solution
    long long budget_ = 0;
    long long nodes_ = 0;
    bool failed_ = false;
    bool local_ = false;
    double localFrom_ = 0;  // the incumbent that the local search started from last
    double aroundLp_ = -1;  // the incumbent whose plain neighbourhood was searched last
    std::uint64_t seeds_ = 0;
    SolveStatus status_ = SolveStatus::kUnknown;
    bool delivers_ = true;

    // The rounds' two CBC searches, at the bound on the cut-down problem and for anything
    // better than the incumbent; last, so that their threads end before the rest goes.
    std::unique_ptr<RoundSearch> atBound_;
    std::unique_ptr<RoundSearch> aboveBest_;
};

}  // namespace

EngineResult SolveInteger(const PackingProblem& problem, SolveWatch& watch,
                          const SearchSettings& settings) {
    try {
        IntegerSearch search(problem, watch, settings);
        return search.Run();
    } catch (const CoinError& error) {
        throw SolverError("CBC: " + error.className() + "::" + error.methodName() + ": " +
                          error.message());
    }
}

}  // namespace orvanta_solver
