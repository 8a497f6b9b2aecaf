// The CBC tree searches of the integer strategy: what one search finds and proves (Level), the
// search for solutions of at least a target (SearchTarget), and the search of the rounds that
// goes on from round to round (RoundSearch); and the CBC settings that every tree search of the
// engine shares (the cutoff, CLP's work regions).
#ifndef ORVANTA_SOLVER_TREESEARCH_H
#define ORVANTA_SOLVER_TREESEARCH_H

#include <limits>
#include <memory>
#include <vector>

#include "LastingSearch.h"
#include "PackingProblem.h"
#include "PriceBounds.h"
#include "SearchSettings.h"
#include "SolveWatch.h"

class CbcModel;
class CglPreProcess;
class OsiClpSolverInterface;

namespace orvanta_solver {

// The search asks only for solutions of at least target: two solutions differ by a whole number,
// so it prunes every node that cannot reach it, and its own first solutions below it do not
// take the cutoff back.
void AskAtLeast(CbcModel& model, double target);

// The settings that every tree search shares: CBC's strong branching as the settings give it,
// CLP's work regions, and with a watch its handler (told rootBound and the incumbent's objective
// best) and the time left.
void WatchAndBranch(CbcModel& model, SolveWatch& watch, double rootBound, double best,
                    const SearchSettings& settings);

// CBC's best solution (null without one) in the columns of lp, the problem that was preprocessed
// into the model's when `preprocessed`: there the preprocessing is undone first.
const double* BestInColumnsOf(CbcModel& model, CglPreProcess& process, bool preprocessed,
                              OsiClpSolverInterface& lp);

// OsiClpSolverInterface's special option "keep work regions as much as possible" on the model's
// solver, when the settings ask for it: with it the trees on the sensor models come out smaller,
// at the same time a node (bench/DECISIONS.md#work-regions).
void KeepWorkRegions(CbcModel& model, const SearchSettings& settings);

// Dense enough that CBC's preprocessing costs more than it saves, and a local search step looks
// at most of the matrix: more than settings.denseShare of the cells of the kept rows are 1s.
bool IsDense(const PackingProblem& problem, const SearchSettings& settings);

// Loads the relaxation of `search` into an empty solver: maximize the sum of the columns, every
// element 1.
void LoadRelaxation(OsiClpSolverInterface& solver, const PackingProblem& search);

// The whole objective of CBC's best solution, from its values as CBC leaves them (each within
// its integer tolerance of a whole number): what a complete search proves nothing exceeds, even
// where flooring and mending those values loses a unit.
double WholeObjective(const double* x, int columns);

// A copy of the root LP of its own for one search.
std::unique_ptr<OsiClpSolverInterface> CopyOf(const OsiClpSolverInterface& solver);

// What one search of a round found and proved.
struct Level {
    std::vector<double> solution;  // better than the round's incumbent, whole, keeping every row
    bool complete = false;         // ran to its end: nothing better than `solution` exists
    bool abandoned = false;        // the engine gave up on it
    double bound = std::numeric_limits<double>::infinity();  // whole, proven for every solution
    long long nodes = 0;
};

// A CbcModel search on `lp`, its own copy of the root LP, for solutions of at least `target`
// within the bounds `cut` if given (which every such solution obeys), for at most `budget` nodes,
// or with a gate for as many as the gate lets through. incumbent is the best solution so far and
// bound the bound proven so far. On a dense matrix an incumbent one short of the bound goes into
// the search for anything better as its first solution, which leaves only the proof. With threads
// above 1 the tree runs on that many of CBC's deterministic threads, whose nodes and results do
// not depend on the clock.
Level SearchTarget(const PackingProblem& search, OsiClpSolverInterface& lp, double target,
                   const TargetBounds* cut, const std::vector<double>& incumbent, double bound,
                   long long budget, SolveWatch& watch, const SearchSettings& settings,
                   NodeGate* gate = nullptr, int threads = 1);

// A search of the rounds for solutions of at least `target`, on the problem cut down by `cut` if
// given. It lasts while the round's incumbent and bound that it started from hold: each round lets
// it run `budget` more nodes from where it stopped, and it ends at the first node after a solution
// above the incumbent. Without a thread to spare it starts again each round, for that budget. Its
// tree runs on `threads` of CBC's deterministic threads.
class RoundSearch {
public:
    RoundSearch(const PackingProblem& search, const OsiClpSolverInterface& root, double target,
                std::unique_ptr<TargetBounds> cut, std::vector<double> start, double bound,
                SolveWatch& watch, const SearchSettings& settings, int threads = 1);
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

    // The search's standing after `budget` more nodes; the nodes are those of this run alone.
    Level Run(long long budget);

private:
    static constexpr long long kMostAllowed = std::numeric_limits<long long>::max() / 2;

    Level Search(OsiClpSolverInterface& lp, long long budget, NodeGate* gate);

    const PackingProblem& search_;
    // The root LP, the lasting search's own (which changes it); without a thread each round
    // copies it.
    std::unique_ptr<OsiClpSolverInterface> root_;
    double target_;
    std::unique_ptr<TargetBounds> cut_;
    std::vector<double> start_;
    double bound_;
    SolveWatch& watch_;
    const SearchSettings& settings_;
    int threads_;
    long long allowed_ = 0;
    long long counted_ = 0;
    bool ended_ = false;
    std::unique_ptr<LastingSearch<Level>> lasting_;  // last: it ends before the rest goes
};

}  // namespace orvanta_solver

#endif
