// The integer variant on CBC, with CLP solving the linear relaxations through OsiClp: the
// integer search as one object, a method per phase, and its searches as plug-ins that one
// scheduler runs (Scheduler.h), one at a time before the rounds and side by side in them. The
// incumbent and the bound have one owner, this object, which takes each search's result in the
// scheduler's order.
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
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CbcRun.h"
#include "Cliques.h"
#include "Engines.h"
#include "LocalSearch.h"
#include "LocalSearches.h"
#include "Neighbourhoods.h"
#include "OsiDiveLp.h"
#include "PriceBounds.h"
#include "RootPhase.h"
#include "Rounding.h"
#include "Scheduler.h"
#include "Silence.h"
#include "TreeSearch.h"
#include "WatchHandlers.h"

namespace orvanta_solver {

namespace {

constexpr double kIntegerBound = std::numeric_limits<int>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What ended a search that stopped before its proof: the watch's reason if it has one, otherwise
// the engine's own limits.
using orvanta_results::StoppedStatus;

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

    // For tests: see SolveInteger in Engines.h.
    void BeforeEachRun(const std::function<void(const char*)>& hook) {
        scheduler_.BeforeEachRun(hook);
    }

    EngineResult Run() {
        if (search_.columns == 0) {
            status_ = SolveStatus::kOptimal;
            bound_ = 0;
            return Finish();
        }
        if (Root()) {
            MakeSearches();
            Opening();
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
        LeaveSignalsAlone(*solver_);
        LoadRelaxation(*solver_, search_);
        Watch(*solver_->getModelPtr(), watch_);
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
        cliqueRows_ = CliqueRowsOnly(search_) && !IsDense(search_, settings_);
        bound_ = WholeBound(DualBound(search_, solver_->getRowPrice()), kInfinity);
        const double lpOptimum = Objective(std::vector<double>(
            solver_->getColSolution(), solver_->getColSolution() + search_.columns));
        {
            std::unique_ptr<OsiSolverInterface> diving(solver_->clone());
            OsiDiveLp lp(*diving);
            incumbent_ = Dive(search_, lp, settings_);
        }
        best_ = Objective(incumbent_);
        ImproveOnCliques();
        DiveOnCliques(lpOptimum);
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
        if (cliqueRows_ && settings_.treeSlackRows != 0)
            treeRowsOut_ = RowsBeyondCover(
                search_, std::vector<double>(solver_->getRowActivity(),
                                             solver_->getRowActivity() + search_.rows));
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
            if (watch_.Check()) return;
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

    // On clique rows only, where the LP's optimum is the whole bound and the incumbent is still a
    // little below it (the local search left out on a dense matrix, or short): a depth-first
    // dive that fixes one column at a time. The LP may fall by less than one before a column is
    // given up, so it keeps to the faces that hold a solution at the bound; where the LP is well
    // above the optimum (random graphs, a fractional bound) its solves cost more than the nodes.
    void DiveOnCliques(double lpOptimum) {
        if (settings_.cliqueDive == 0 || best_ >= bound_ || !CliqueRowsOnly(search_)) return;
        if (std::abs(lpOptimum - bound_) > 1e-6 ||
            bound_ - best_ > static_cast<double>(settings_.cliqueDiveGap))
            return;
        std::unique_ptr<OsiSolverInterface> diving(solver_->clone());
        OsiDiveLp lp(*diving);
        std::vector<double> found =
            CliqueDive(search_, lp, best_ + 1, bound_, settings_.cliqueDiveSolves);
        if (!found.empty() && Objective(found) > best_) Adopt(found);
    }

    // On clique rows only, where the incumbent is below the bound: a short local search before
    // the root phase and the tree searches, whose cutoff it raises, until it reaches the bound.
    // On queens and random graphs the dive ends one to three short and the trees take seconds
    // to find what this finds at once.
    void ImproveOnCliques() {
        if (settings_.cliqueLocalFirst <= 0 || best_ >= bound_ || !cliqueRows_) return;
        const long long effort = LocalEffort(search_, settings_.cliqueLocalFirst, NodeBudget());
        // Seed 0: the scheduler's seeds start at 1.
        std::vector<double> better =
            ImproveLocally(search_, incumbent_, 0, effort, watch_, settings_, bound_);
        if (Objective(better) > best_) Adopt(better);
    }

    // The searches of the solve, in the order of their lists; made once the root LP is solved.
    void MakeSearches() {
        context_ = std::make_unique<SearchContext>(
            SearchContext{search_, *solver_, prices_, lpValues_, watch_, settings_});
        if (!treeRowsOut_.empty()) context_->treeRowsOut = &treeRowsOut_;
        context_->cliqueRows = cliqueRows_;
        for (int attempt = 0; attempt < 3; ++attempt)
            rootPhase_.push_back(std::make_unique<RootPhaseAttempt>(*context_, attempt));
        short_ = std::make_unique<ShortSearch>(*context_);
        local_ = std::make_unique<LocalSearches>(*context_);
        around_ = std::make_unique<NeighbourhoodSearches>(*context_);
        atBound_ = std::make_unique<AtBoundSearch>(*context_);
        branchAndCut_ = std::make_unique<AboveBestSearch>(*context_, true);
        aboveBest_ = std::make_unique<AboveBestSearch>(*context_, false);
    }

    // Before the rounds, one search at a time: the root phase's attempts (which settle many
    // mid-size models; one that ends without its proof still leaves its solution and bound),
    // the short search for anything better than the diving incumbent, and a first local search.
    void Opening() {
        budget_ = NodeBudget();
        if (watch_.ShouldStop()) return;
        // The first attempt, then the other two in the order that the room under the bound
        // it leaves calls for (rootPhase3First).
        if (!rootPhase_.empty() && RunAlone(*rootPhase_.front(), Tell::kAlways) &&
            (best_ >= bound_ || watch_.ShouldStop()))
            return;
        const bool thirdFirst =
            settings_.rootPhase3First != 0 &&
            bound_ - best_ >= static_cast<double>(settings_.rootPhase3FirstGap);
        const std::vector<size_t> order =
            thirdFirst ? std::vector<size_t>{2, 1} : std::vector<size_t>{1, 2};
        bool thirdRan = false;
        for (const size_t k : order) {
            // 2: where the third attempt ran first, the second, with the cutoff, is left out.
            if (k == 1 && thirdRan && settings_.rootPhase3First == 2) continue;
            if (!RunAlone(*rootPhase_[k], Tell::kAlways)) continue;
            thirdRan = thirdRan || k == 2;
            if (best_ >= bound_ || watch_.ShouldStop()) return;
        }
        if (settings_.shortBesideBound != 0 && watch_.Threads() > 1) {
            // The search at the bound keeps the other threads busy meanwhile.
            const RoundStart start{incumbent_, best_, bound_, budget_};
            MergeRound(scheduler_.Round({atBound_.get(), short_.get()}, start, NodesLeft(),
                                        watch_.Threads()),
                       start.bound);
        } else if (settings_.shortBeside != 0 && watch_.Threads() > 1) {
            ShortWithOthers();
        } else {
            RunAlone(*short_, Tell::kNever);
        }
        if (best_ >= bound_ || failed_ || watch_.ShouldStop()) return;
        RunAlone(*local_, Tell::kOnBetter);
    }

    // The short search on one thread, as when alone, and on the others searches that leave its
    // own run as it is: the search at the bound on CBC's threads (which goes on into the
    // rounds), or the neighbourhoods of the diving incumbent. Their results join its own at its
    // end, in list order, and the budget stays for the first round.
    void ShortWithOthers() {
        const RoundStart start{incumbent_, best_, bound_, budget_};
        std::vector<Level> levels;
        if (settings_.shortBeside == 1) {
            atBound_->Beside(true);
            levels = scheduler_.Round({short_.get(), atBound_.get()}, start, NodesLeft(), 2);
            atBound_->Beside(false);
        } else {
            levels = scheduler_.Round({short_.get(), around_.get()}, start, NodesLeft(),
                                      watch_.Threads());
        }
        MergeRound(levels, start.bound, false);
    }

    // Whether the progress hears the standing after a search of the opening.
    enum class Tell { kAlways, kOnBetter, kNever };

    // One search as a round of its own; false when it did not run. The incumbent and bound take
    // what it found and proved.
    bool RunAlone(Search& search, Tell tell) {
        const RoundStart start{incumbent_, best_, bound_, budget_};
        const std::vector<Level> levels = scheduler_.Round({&search}, start, NodesLeft(), 1);
        if (levels.empty()) return false;
        const Level& level = levels.front();
        nodes_ += level.nodes;
        failed_ = failed_ || level.abandoned;
        const bool better = !level.solution.empty();
        if (better) Adopt(level.solution);
        bound_ = std::max(best_, std::min(bound_, level.bound));
        if (tell == Tell::kAlways || (tell == Tell::kOnBetter && better))
            watch_.Tell(Standing{true, best_, bound_, nodes_}, true);
        return true;
    }

    // One round: the search for a solution at the bound on the problem cut down by
    // BoundsForTarget (complete without a solution, it lowers the bound by one), neighbourhood
    // and local searches around the incumbent, and the search for anything better than the
    // incumbent, which decides the models that the cut-down problem does not. Every search of a
    // round starts from what the round started with and has a node budget (the local search an
    // effort), and their results are taken in the list's order: so the rounds depend neither on
    // the clock nor on the number of threads that run them side by side. The two CBC searches go
    // on from where the last round left them while what they search for stays; the search at
    // the bound comes first: on one thread, a time limit cuts the others short. For the same
    // reason one thread runs the local searches, which take seconds, before the neighbourhoods,
    // which take their nodes each (bench/DECISIONS.md#one-thread-order); the seeds stay in the
    // list's order.
    void Round() {
        const RoundStart start{incumbent_, best_, bound_, budget_};
        const std::vector<Search*> list{atBound_.get(), branchAndCut_.get(), around_.get(),
                                        local_.get(), aboveBest_.get()};
        const std::vector<Search*> runOrder{atBound_.get(), branchAndCut_.get(), local_.get(),
                                            around_.get(), aboveBest_.get()};
        const std::vector<Level> levels =
            scheduler_.Round(list, start, NodesLeft(), watch_.Threads(), runOrder);
        MergeRound(levels, start.bound);
        // A solve whose tree searches have all failed can no longer close its gap.
        if (scheduler_.Ended(*atBound_) && scheduler_.Ended(*aboveBest_)) failed_ = true;
    }

    // The best solution of the round, the first of them on a tie; the least bound. The budget
    // doubles each round that leaves the bound undecided (when it grows: the opening's stays).
    void MergeRound(const std::vector<Level>& levels, double target, bool grows = true) {
        const bool none = atBound_->ProvesNone(target);
        bool decided = none;
        double least = none ? target - 1 : bound_;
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
        if (!decided && grows) budget_ *= 2;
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
    std::vector<int> treeRowsOut_;  // the rows that the tree searches leave out
    bool cliqueRows_ = false;       // every row of right part 1, the matrix not dense

    std::vector<double> incumbent_;  // in the search's columns
    double best_ = 0;
    double bound_ = 0;  // whole, proven for every solution
    long long budget_ = 0;  // the round's node budget
    long long nodes_ = 0;
    bool failed_ = false;
    SolveStatus status_ = SolveStatus::kUnknown;
    bool delivers_ = true;

    // The searches and their scheduler; last, so that the threads of the lasting searches end
    // before the rest goes.
    std::unique_ptr<SearchContext> context_;
    Scheduler scheduler_;
    std::vector<std::unique_ptr<RootPhaseAttempt>> rootPhase_;
    std::unique_ptr<ShortSearch> short_;
    std::unique_ptr<LocalSearches> local_;
    std::unique_ptr<NeighbourhoodSearches> around_;
    std::unique_ptr<AtBoundSearch> atBound_;
    std::unique_ptr<AboveBestSearch> branchAndCut_;
    std::unique_ptr<AboveBestSearch> aboveBest_;
};

}  // namespace

EngineResult SolveInteger(const PackingProblem& problem, SolveWatch& watch,
                          const SearchSettings& settings) {
    return SolveInteger(problem, watch, settings, {});
}

EngineResult SolveInteger(const PackingProblem& problem, SolveWatch& watch,
                          const SearchSettings& settings,
                          const std::function<void(const char*)>& beforeEachRun) {
    try {
        IntegerSearch search(problem, watch, settings);
        search.BeforeEachRun(beforeEachRun);
        return search.Run();
    } catch (const CoinError& error) {
        throw SolverError("CBC: " + error.className() + "::" + error.methodName() + ": " +
                          error.message());
    }
}

}  // namespace orvanta_solver
