// The CBC tree searches of the integer search: the search for solutions of at least a target
// (SearchTarget), the search of the rounds that goes on from round to round (RoundSearch), and
// these as searches of the scheduler: the short search before the rounds, and in every round the
// search at the bound on the problem cut down by BoundsForTarget and the search for anything
// better than the incumbent (plain, and as CBC's branch and cut where the settings ask for it).
#ifndef ORVANTA_SOLVER_TREESEARCH_H
#define ORVANTA_SOLVER_TREESEARCH_H

#include <limits>
#include <memory>
#include <vector>

#include "CbcRun.h"
#include "LastingSearch.h"
#include "PriceBounds.h"
#include "Scheduler.h"

namespace orvanta_solver {

// What a tree search seeks: solutions of at least target, within the bounds `cut` if given
// (which every such solution obeys), from the best solution so far (incumbent) and the bound
// proven so far, its tree on `threads` of CBC's deterministic threads (whose nodes and results
// do not depend on the clock); with branchAndCut as CBC's branch and cut (its cut generators
// where they pay, its heuristics as the cbc program tunes them, RINS where it fits), after
// CglPreProcess with `passes` passes (0: on the problem as it is).
struct TreeGoal {
    double target;
    const TargetBounds* cut;
    const std::vector<double>& incumbent;
    double bound;
    int threads;
    bool branchAndCut = false;
    int passes = 0;
};

// A CbcModel search on `lp`, its own copy of the root LP, for at most `budget` nodes, or with a
// gate for as many as the gate lets through. On a dense matrix an incumbent one short of the
// bound goes into the search for anything better as its first solution, which leaves only the
// proof.
Level SearchTarget(const SearchContext& context, const TreeGoal& goal,
                   std::unique_ptr<OsiClpSolverInterface> lp, long long budget,
                   NodeGate* gate = nullptr);

// The threads of CBC's that the search at the bound runs on: with several threads of the solve
// more of them than the solve's, as they wait for each other at every batch of nodes
// (bench/DECISIONS.md#bound-threads).
int BoundThreads(const SearchContext& context);
// The same for the search at the bound beside the short search, which takes one of the solve's
// threads: besideThreadShare of CBC's threads per thread left, so that the two keep at most the
// solve's threads busy.
int BesideThreads(const SearchContext& context);

// A search of the rounds for solutions of at least `target`, on the problem cut down by `cut` if
// given, from the round's incumbent and bound. It lasts while they hold: each round lets it run
// `budget` more nodes from where it stopped, and it ends at the first node after a solution above
// the incumbent. Without a thread to spare it starts again each round, for that budget. Its tree
// runs on `threads` of CBC's deterministic threads.
class RoundSearch {
public:
    RoundSearch(const SearchContext& context, double target, std::unique_ptr<TargetBounds> cut,
                const RoundStart& start, int threads, bool branchAndCut = false);
    RoundSearch(const RoundSearch&) = delete;
    RoundSearch& operator=(const RoundSearch&) = delete;
    ~RoundSearch();

    // False when the cut-down problem proves that no solution reaches the target.
    bool Possible() const { return cut_ == nullptr || cut_->possible; }
    // Whether it may go on in a round with this target, incumbent objective and bound: it has
    // not ended, and it searches from them (the search at the bound needs only its target).
    bool GoesOn(double target) const { return !ended_ && target_ == target; }
    bool GoesOn(double best, double bound) const {
        return !ended_ && Objective(start_) == best && bound_ == bound;
    }
    double Target() const { return target_; }

    // The search's standing after `budget` more nodes; the nodes are those of this run alone.
    Level Run(long long budget);

private:
    static constexpr long long kMostAllowed = std::numeric_limits<long long>::max() / 2;

    Level Tree(std::unique_ptr<OsiClpSolverInterface> lp, long long budget, NodeGate* gate);

    const SearchContext& context_;
    // The root LP, the lasting search's own (which takes it); without a thread each round copies
    // it.
    std::unique_ptr<OsiClpSolverInterface> root_;
    double target_;
    std::unique_ptr<TargetBounds> cut_;
    std::vector<double> start_;
    double bound_;
    int threads_;
    bool branchAndCut_;
    long long allowed_ = 0;
    long long counted_ = 0;
    bool ended_ = false;
    std::unique_ptr<LastingSearch<Level>> lasting_;  // last: it ends before the rest goes
};

// The short search before the rounds, for anything better than the incumbent: most models that
// the LP leaves open are decided there, the more nodes the smaller the problem. Left out where
// the root phase takes its place (rootPhaseInstead).
class ShortSearch : public Search {
public:
    explicit ShortSearch(const SearchContext& context);
    ~ShortSearch() override;
    const char* Name() const override { return "short search"; }
    int Runs(const RoundStart& start) override;
    Ask Wants(const RoundStart& start, int index) const override;
    Level Run(const RunStart& start) override;

private:
    const SearchContext& context_;
    std::unique_ptr<OsiClpSolverInterface> lp_;  // the run's copy of the root LP
};

// The search at the bound of every round, on the problem cut down by BoundsForTarget: complete
// without a solution, it lowers the bound by one. It goes on from round to round while the bound
// stays, and settles the round when it finds a solution at the bound or proves the incumbent
// optimal. One short of the bound it runs alone (proofAlone with several threads, oneShort on
// one): only a solution at the bound is better, which it finds or proves absent on the problem
// most cut down.
class AtBoundSearch : public Search {
public:
    explicit AtBoundSearch(const SearchContext& context) : context_(context) {}
    ~AtBoundSearch() override;
    const char* Name() const override { return "search at the bound"; }
    int Runs(const RoundStart& start) override;
    bool Alone(const RoundStart& start) const override;
    Ask Wants(const RoundStart& start, int index) const override;
    Level Run(const RunStart& start) override;
    // Whether the cut-down problem at this target proves that no solution reaches it.
    bool ProvesNone(double target) const;
    // While set, it runs beside the short search: on BesideThreads, for shortBesideBudgets
    // budgets. A search made so goes on into the rounds on those threads.
    void Beside(bool beside) { beside_ = beside; }

private:
    const SearchContext& context_;
    bool beside_ = false;
    std::unique_ptr<RoundSearch> search_;
};

// The search for anything better than the round's incumbent, which decides the models that the
// cut-down problem does not; it goes on while the incumbent and the bound stay. With
// branchAndCut it is CBC's branch and cut (setting branchAndCut, off by default: TreeGoal) with
// its own share of the node budget (branchAndCutBudgets), a search of the rounds beside the
// plain one; its bound joins the round's like every search's.
class AboveBestSearch : public Search {
public:
    AboveBestSearch(const SearchContext& context, bool branchAndCut)
        : context_(context), branchAndCut_(branchAndCut) {}
    ~AboveBestSearch() override;
    const char* Name() const override;
    int Runs(const RoundStart& start) override;
    Ask Wants(const RoundStart& start, int index) const override;
    Level Run(const RunStart& start) override;

private:
    const SearchContext& context_;
    bool branchAndCut_;
    std::unique_ptr<RoundSearch> search_;
};

}  // namespace orvanta_solver

#endif
