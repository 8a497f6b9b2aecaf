// The integer variant on CBC, with CLP solving the linear relaxations through OsiClp.
//
// First the LP relaxation, a diving incumbent from it (PackingSearch.h) and a whole bound from its
// row prices: an incumbent at that bound is optimal and no search runs. Otherwise rounds of
// searches close the gap from both sides: a local search (LocalSearch.h) and neighbourhood
// searches around the incumbent (Neighbourhoods.h) raise it, and a CbcModel search for a solution
// at the bound, on the problem cut down by BoundsForTarget, either finds the optimum or lowers the
// bound by one. The CbcModel searches last across rounds (LastingSearch.h). The choices are
// measured in bench/mip/RECIPE.md and bench/RESULTS.md.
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
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Engines.h"
#include "LastingSearch.h"
#include "LocalSearch.h"
#include "Neighbourhoods.h"
#include "PackingSearch.h"
#include "PriceBounds.h"
#include "SideBySide.h"
#include "SilentHandler.h"
#include "TreeOptions.h"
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

// The node budget of the short search before the rounds and of the first round's searches (each
// round that leaves the bound undecided doubles it): about the same work on every size, as a
// node's LP costs about as much as the cells of the kept rows, but no less than kLeastBudget.
constexpr double kBudgetCells = 6e8;
constexpr long long kLeastBudget = 1000;
constexpr long long kMostBudget = 20000;

// Each round searches a neighbourhood of the incumbent for each of these shares of its agreeing
// columns set free, for this many nodes each: neighbourhoods of several sizes find more than as
// many of one size.
constexpr double kExtraShares[] = {0.02, 0.05, 0.10, 0.15};
constexpr long long kNeighbourhoodNodes = 1000;

// With several threads the round's other searches mostly wait for the search at the bound: each
// thread beyond two searches one more set of those neighbourhoods, with seeds of their own, up to
// kMostNeighbourhoodSets sets (bench/RESULTS.md). So from three threads on, the rounds depend on
// their number.
constexpr int kMostNeighbourhoodSets = 4;
int NeighbourhoodSets(int threads) {
    return std::max(1, std::min(kMostNeighbourhoodSets, threads - 1));
}

// The local search's effort (LocalSearch.h) after the short search and in each of its searches a
// round, in nodes of the budget: a node looks at about as many cells as the kept rows have. On
// the large sensor-network models it finds better solutions than the neighbourhoods for the same
// time (bench/RESULTS.md).
constexpr double kLocalNodesFirst = 1;
constexpr double kLocalNodes = 2;
constexpr int kLocalSearches = 2;

// The search at the bound runs this many times the round's node budget: it alone lowers the bound,
// and it lasts across rounds, so its nodes are never spent twice (bench/RESULTS.md).
constexpr long long kBoundBudgets = 4;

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
    KeepWorkRegions(model);
    if (!watch.Watches()) return;
    const CbcWatchHandler handler(watch, rootBound, best, offset);
    model.passInEventHandler(&handler);
    model.setUseElapsedTime(true);
    if (watch.HasTimeLimit()) model.setMaximumSeconds(watch.Remaining());
}

// CBC's events for a search that lasts across rounds: the watch's handler, if the search has one,
// and at every node the gate, which holds the search there between rounds. The search ends at the
// first node after it has found a solution above best: the rounds take it and start again from it.
// Copies that CBC hands to the models of its own heuristics pass only the watch's events on.
class GateHandler : public CbcEventHandler {
public:
    GateHandler(NodeGate& gate, const CbcEventHandler* watch, double best, const CbcModel& search)
        : m_gate(&gate),
          m_watch(watch != nullptr ? watch->clone() : nullptr),
          m_best(best),
          m_search(&search) {}
    GateHandler(const GateHandler& other)
        : CbcEventHandler(other),
          m_gate(other.m_gate),
          m_watch(other.m_watch ? other.m_watch->clone() : nullptr),
          m_best(other.m_best),
          m_search(other.m_search) {}
    GateHandler& operator=(const GateHandler&) = delete;
    ~GateHandler() override = default;

    CbcAction event(CbcEvent whichEvent) override {
        if (m_watch) {
            m_watch->setModel(model_);
            if (m_watch->event(whichEvent) == stop) return stop;
        }
        if (whichEvent != node || model_ != m_search) return noAction;
        if (model_->bestSolution() != nullptr && model_->getObjValue() > m_best + 0.5) return stop;
        return m_gate->Proceed(model_->getNodeCount()) ? noAction : stop;
    }
    CbcEventHandler* clone() const override { return new GateHandler(*this); }

private:
    NodeGate* m_gate;
    std::unique_ptr<CbcEventHandler> m_watch;
    double m_best;
    const CbcModel* m_search;  // the search that the gate holds
};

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

// The cells that the local search may look at for `nodes` nodes of the budget.
long long LocalEffort(const PackingProblem& problem, double nodes, long long budget) {
    const double cells = static_cast<double>(problem.rows) * static_cast<double>(problem.columns);
    return static_cast<long long>(std::min(nodes * static_cast<double>(budget) * cells, 1e18));
}

long long NodeBudget(const PackingProblem& problem) {
    const double cells = std::max(1.0, static_cast<double>(problem.rows) *
                                           static_cast<double>(problem.columns));
    const double nodes = std::min(static_cast<double>(kMostBudget), kBudgetCells / cells);
    return std::max(kLeastBudget, static_cast<long long>(nodes));
}

// A copy of the root LP of its own for one search.
std::unique_ptr<OsiClpSolverInterface> CopyOf(const OsiClpSolverInterface& solver) {
    return std::unique_ptr<OsiClpSolverInterface>(
        dynamic_cast<OsiClpSolverInterface*>(solver.clone()));
}

// The values of `search` copied to their columns of the whole problem.
void Place(const std::vector<int>& kept, const std::vector<double>& x, EngineResult& result) {
    for (size_t k = 0; k < kept.size(); ++k) result.values[static_cast<size_t>(kept[k])] = x[k];
}

// What one search of a round found and proved.
struct Level {
    std::vector<double> solution;  // better than the round's incumbent, whole, keeping every row
    bool complete = false;         // ran to its end: nothing better than `solution` exists
    bool abandoned = false;        // the engine gave up on it
    double bound = kInfinity;      // a whole bound that it proves for every solution
    long long nodes = 0;
};

// A CbcModel search on `lp`, its own copy of the root LP, for solutions of at least `target`
// within the bounds `cut` if given (which every such solution obeys), for at most `budget` nodes,
// or with a gate for as many as the gate lets through (see GateHandler). incumbent is the best
// solution so far and bound the bound proven so far. On a dense matrix an incumbent one short of
// the bound goes into the search for anything better as its first solution, which leaves only the
// proof. offset is the objective of the columns that the search does not see.
Level SearchTarget(const PackingProblem& search, OsiClpSolverInterface& lp, double target,
                   const TargetBounds* cut, const std::vector<double>& incumbent, double bound,
                   long long budget, double offset, SolveWatch& watch,
                   NodeGate* gate = nullptr) {
    Level level;
    const double best = Objective(incumbent);
    SilentHandler silent;  // outlives the engine objects, which only borrow it
    lp.passInMessageHandler(&silent);
    if (cut != nullptr) {
        for (int j = 0; j < search.columns; ++j) {
            lp.setColLower(j, cut->columnLower[static_cast<size_t>(j)]);
            lp.setColUpper(j, cut->columnUpper[static_cast<size_t>(j)]);
        }
        for (int i = 0; i < search.rows; ++i)
            if (cut->rowLower[static_cast<size_t>(i)] > 0)
                lp.setRowLower(i, cut->rowLower[static_cast<size_t>(i)]);
    }
    Watch(lp, watch, false);
    // CBC's preprocessing finds the cliques of rows of right part 1 and strengthens rows; on a
    // dense matrix it costs more than it saves. On a cut-down problem, "infeasible" is a proof.
    CglPreProcess process;
    process.passInMessageHandler(&silent);
    OsiSolverInterface* reduced = nullptr;
    if (!IsDense(search)) {
        reduced = process.preProcess(lp, false, 5);
        if (reduced == nullptr && cut != nullptr) {
            level.complete = !watch.TimeIsUp();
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
        Configure(model, watch, bound, best, offset, best + 1 < bound);
        model.setMaximumNodes(static_cast<int>(std::min<long long>(budget, INT_MAX)));
        if (gate != nullptr) {
            const GateHandler gated(*gate, model.getEventHandler(), best, model);
            model.passInEventHandler(&gated);
        }
        if (cut == nullptr && IsDense(search) && best + 1 >= bound) {
            model.setBestSolution(incumbent.data(), search.columns, COIN_DBL_MAX, true);
        } else {
            // Both: the cutoff prunes the nodes, and the best objective keeps the search's own
            // first solutions, below the target, from taking the cutoff back.
            model.setCutoff(-target + kCutoffSlack);
            model.setObjValue(target - 1);
        }
        model.branchAndBound();
        if (model.bestSolution() != nullptr && reduced != nullptr) {
            model.solver()->setColSolution(model.bestSolution());
            process.postProcess(*model.solver());
            found = lp.getColSolution();
        } else {
            found = model.bestSolution();
        }
    } catch (const std::bad_alloc&) {
        // See SolveInteger in Engines.h: destroying the model now could free blocks twice.
        static_cast<void>(owner.release());
        throw;
    }
    level.nodes = model.getNodeCount();
    // CBC's values carry its tolerances; floored, mended and filled they are whole and keep every
    // row, and no worse. Only a solution above the incumbent is news.
    if (found != nullptr) {
        level.solution = FloorAndFill(search, found);
        if (Objective(level.solution) <= best) level.solution.clear();
    }
    level.abandoned = model.isAbandoned();
    level.complete = watch.Reason() == StopReason::kNone &&
                     (model.isProvenOptimal() || model.isProvenInfeasible());
    // Complete, the best solution of at least the target is the optimum, or there is none. Either
    // way no solution below the target is above target - 1.
    if (level.complete)
        level.bound = level.solution.empty() ? target - 1 : Objective(level.solution);
    else
        level.bound = std::max(target - 1, SearchBound(model, bound));
    return level;
}

// A search of the rounds for solutions of at least `target`, on the problem cut down by `cut` if
// given. It lasts while the round's incumbent and bound that it started from hold: each round lets
// it run `budget` more nodes from where it stopped, and it ends at the first node after a solution
// above the incumbent. Without a thread to spare it starts again each round, for that budget.
class RoundSearch {
public:
    RoundSearch(const PackingProblem& search, const OsiClpSolverInterface& root, double target,
                std::unique_ptr<TargetBounds> cut, std::vector<double> start, double bound,
                double offset, SolveWatch& watch)
        : m_search(search),
          m_root(CopyOf(root)),
          m_target(target),
          m_cut(std::move(cut)),
          m_start(std::move(start)),
          m_bound(bound),
          m_offset(offset),
          m_watch(watch) {
        if (!Possible()) return;
        try {
            m_lasting = std::make_unique<LastingSearch<Level>>(
                [this](NodeGate& gate) { return Search(*m_root, INT_MAX, &gate); });
        } catch (const std::system_error&) {
            // No thread to spare: the search starts again each round.
        }
    }
    RoundSearch(const RoundSearch&) = delete;
    RoundSearch& operator=(const RoundSearch&) = delete;
    ~RoundSearch() = default;

    // False when the cut-down problem proves that no solution reaches the target.
    bool Possible() const { return m_cut == nullptr || m_cut->possible; }
    // Whether it may go on in a round with this target, incumbent objective and bound: it has
    // not ended, and it searches from them (the search at the bound needs only its target).
    bool GoesOn(double target) const { return !m_ended && m_target == target; }
    bool GoesOn(double best, double bound) const {
        return !m_ended && Objective(m_start) == best && m_bound == bound;
    }

    // The search's standing after `budget` more nodes; the nodes are those of this run alone.
    Level Run(long long budget) {
        if (!m_lasting) {
            const std::unique_ptr<OsiClpSolverInterface> lp = CopyOf(*m_root);
            return Search(*lp, budget, nullptr);
        }
        m_allowed = std::min(m_allowed, kMostAllowed - budget) + budget;
        Level level;
        // The progress is told from this thread: with one thread, the host hears only from the
        // thread that called the solve (SolveWatch), and the lasting search tells its standing
        // to the watch alone.
        std::function<void()> tell;
        if (m_watch.Watches())
            tell = [this] {
                static_cast<void>(m_watch.ShouldStop(Standing{false, 0, kInfinity, 0}, true));
            };
        m_ended = m_lasting->RunTo(m_allowed, level, tell);
        if (!m_ended) {
            level = Level{};
            level.bound = m_bound;
            level.nodes = m_lasting->Nodes();
        }
        const long long total = level.nodes;
        level.nodes = total - m_counted;
        m_counted = total;
        return level;
    }

private:
    static constexpr long long kMostAllowed = std::numeric_limits<long long>::max() / 2;

    Level Search(OsiClpSolverInterface& lp, long long budget, NodeGate* gate) {
        return SearchTarget(m_search, lp, m_target, m_cut.get(), m_start, m_bound, budget,
                            m_offset, m_watch, gate);
    }

    const PackingProblem& m_search;
    // The root LP, the lasting search's own (which changes it); without a thread each round
    // copies it.
    std::unique_ptr<OsiClpSolverInterface> m_root;
    double m_target;
    std::unique_ptr<TargetBounds> m_cut;
    std::vector<double> m_start;
    double m_bound;
    double m_offset;
    SolveWatch& m_watch;
    long long m_allowed = 0;
    long long m_counted = 0;
    bool m_ended = false;
    std::unique_ptr<LastingSearch<Level>> m_lasting;  // last: it ends before the rest goes
};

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
        const std::vector<double> prices(solver.getRowPrice(), solver.getRowPrice() + search.rows);
        const std::vector<double> lpValues(solver.getColSolution(),
                                           solver.getColSolution() + search.columns);
        double bound = rootBound;
        bool failed = false;
        const auto adopt = [&](const std::vector<double>& better) {
            incumbent = better;
            best = Objective(incumbent);
            Place(kept, incumbent, result);
        };
        // Most models that the LP leaves open are decided by a short search for anything better
        // than the diving incumbent, the more nodes the smaller the problem.
        const long long budget0 = NodeBudget(search);
        if (best < bound && !watch.TimeIsUp()) {
            const std::unique_ptr<OsiClpSolverInterface> lp = CopyOf(solver);
            const Level level = SearchTarget(search, *lp, best + 1, nullptr, incumbent, bound,
                                             budget0, fixedPart, watch);
            result.nodes += level.nodes;
            failed = level.abandoned;
            if (!level.solution.empty()) adopt(level.solution);
            bound = std::max(best, std::min(bound, level.bound));
        }
        // The local search climbs from the incumbent in steps that cost far less than a node. On
        // a dense matrix a step looks at most of it, and it is left out.
        const bool local = !IsDense(search);
        // The incumbent that the local search started from last: once it finds nothing from an
        // incumbent, the rounds leave it out until a search finds a better one (a model whose
        // optimum is found has only its proof left). What it finds raises the incumbent too.
        double localFrom = best;
        if (local && best < bound && !failed && !watch.TimeIsUp()) {
            const std::vector<double> better = ImproveLocally(
                search, incumbent, 0, LocalEffort(search, kLocalNodesFirst, budget0), watch);
            if (Objective(better) > best) {
                adopt(better);
                static_cast<void>(watch.ShouldStop(
                    Standing{true, best + fixedPart, bound + fixedPart, result.nodes}, true));
            }
        }
        // Rounds of searches until the incumbent reaches the bound. Each round has the search for
        // a solution at the bound on the problem cut down by BoundsForTarget (complete without a
        // solution, it lowers the bound by one), local and neighbourhood searches around the
        // incumbent, and the search for anything better than the incumbent, which decides the
        // models that the cut-down problem does not. Every search of a round starts from what the
        // round started with and has a node budget (the local search an effort), and their
        // results are taken in a fixed order: so the rounds depend neither on the clock nor on
        // the number of threads that run them side by side. The two CbcModel searches go on
        // from where the last round left them while what they search for stays (RoundSearch).
        // The budget doubles each round that leaves the bound undecided.
        long long budget = budget0;
        // The rounds' two CBC searches, at the bound on the cut-down problem and for anything
        // better than the incumbent. They copy the engine objects here, on one thread, before
        // any task runs.
        std::unique_ptr<RoundSearch> atBound;
        std::unique_ptr<RoundSearch> aboveBest;
        double aroundLp = -1;  // the incumbent whose plain neighbourhood was searched last
        std::uint64_t seeds = 0;
        while (best < bound && !failed && !watch.TimeIsUp()) {
            const std::vector<double> start = incumbent;
            const double target = bound;
            std::vector<Neighbourhood> around;
            if (best != aroundLp) around.push_back({0, 0, kNeighbourhoodNodes});
            aroundLp = best;
            for (int set = 0; set < NeighbourhoodSets(watch.Threads()); ++set)
                for (const double share : kExtraShares)
                    around.push_back({share, ++seeds, kNeighbourhoodNodes});
            std::vector<std::function<Level()>> tasks;
            tasks.reserve(around.size() + kLocalSearches + 2);
            // A better solution of the local search or a neighbourhood is told to the progress at
            // once; the round takes it at its end, and the gap is applied there too, so the
            // rounds stay the same.
            const auto found = [&watch, bound, fixedPart](std::vector<double> solution) {
                Level level;
                if (solution.empty()) return level;
                const Standing standing{true, Objective(solution) + fixedPart, bound + fixedPart,
                                        0};
                static_cast<void>(watch.ShouldStop(standing, false));
                level.solution = std::move(solution);
                return level;
            };
            // The search at the bound first: on one thread, a time limit cuts the others short.
            if (!atBound || !atBound->GoesOn(target)) {
                atBound.reset();
                atBound = std::make_unique<RoundSearch>(
                    search, solver, target,
                    std::make_unique<TargetBounds>(BoundsForTarget(search, prices.data(), target)),
                    start, bound, fixedPart, watch);
            }
            // Whether the search at the bound has found a solution there or proven the round's
            // incumbent optimal: nothing that the others find can then be better.
            std::atomic<bool> settled{false};
            if (atBound->Possible())
                tasks.emplace_back([&atBound, &settled, budget, best, target]() {
                    Level level = atBound->Run(kBoundBudgets * budget);
                    const double reached = std::max(best, Objective(level.solution));
                    if (reached >= target || (level.complete && reached >= level.bound))
                        settled = true;
                    return level;
                });
            const long long effort = LocalEffort(search, kLocalNodes, budget);
            const bool runLocal = local && best != localFrom;
            localFrom = best;
            for (int k = 0; runLocal && k < kLocalSearches; ++k)
                tasks.emplace_back([&search, &start, &watch, found, effort, seed = ++seeds]() {
                    std::vector<double> better = ImproveLocally(search, start, seed, effort, watch);
                    if (Objective(better) <= Objective(start)) better.clear();
                    return found(std::move(better));
                });
            for (const Neighbourhood& where : around)
                tasks.emplace_back([&search, &start, &lpValues, where, &watch, found]() {
                    return found(
                        SearchNeighbourhood(search, start, lpValues.data(), where, watch));
                });
            if (!aboveBest || !aboveBest->GoesOn(best, bound)) {
                aboveBest.reset();
                aboveBest = std::make_unique<RoundSearch>(search, solver, best + 1, nullptr,
                                                          start, bound, fixedPart, watch);
            }
            tasks.emplace_back([&aboveBest, budget]() { return aboveBest->Run(budget); });
            // On one thread the tasks run in their order, and once the incumbent is proven
            // optimal the rest are left out. (With several they all run, so that the nodes too
            // are the same every time.)
            if (watch.Threads() == 1)
                for (std::function<Level()>& task : tasks)
                    task = [run = std::move(task), &settled]() {
                        return settled ? Level{} : run();
                    };
            const std::vector<Level> levels = RunSideBySide(tasks, watch.Threads());
            // The best solution of the round, the first of them on a tie; the least bound.
            bool decided = !atBound->Possible();
            double least = atBound->Possible() ? bound : target - 1;
            const std::vector<double>* better = nullptr;
            for (const Level& level : levels) {
                result.nodes += level.nodes;
                failed = failed || level.abandoned;
                least = std::min(least, level.bound);
                if (level.complete) decided = true;
                if (!level.solution.empty() &&
                    Objective(level.solution) > (better ? Objective(*better) : best))
                    better = &level.solution;
            }
            if (better != nullptr) adopt(*better);
            bound = std::max(best, least);
            if (!decided) budget *= 2;
            static_cast<void>(watch.ShouldStop(
                Standing{true, best + fixedPart, bound + fixedPart, result.nodes}, true));
        }
        result.bound = bound + fixedPart;
        if (best >= bound)
            result.status = SolveStatus::kOptimal;
        else
            result.status =
                failed ? SolveStatus::kFailed : StoppedStatus(watch.Reason(), true, false);
        return result;
    } catch (const CoinError& error) {
        throw SolverError("CBC: " + error.className() + "::" + error.methodName() + ": " +
                          error.message());
    }
}

}  // namespace orvanta_solver
