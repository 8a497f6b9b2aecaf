// One CBC branch and bound of the integer search, and what every search of a solve reads. CbcRun
// owns the engine objects of one run (the silent handler, the LP, the preprocessor and the model,
// each outliving what borrows it) and holds the one rule for an allocation failure inside CBC:
// the model is then left behind, as destroying a half-copied model could free blocks twice (see
// SolveInteger in Engines.h). The CBC settings that the searches share are written here once: the
// cutoff, the heuristics, the cut generators, the watch and branching.
#ifndef ORVANTA_SOLVER_CBCRUN_H
#define ORVANTA_SOLVER_CBCRUN_H

#include <memory>
#include <new>
#include <vector>

#include "PackingProblem.h"
#include "Scheduler.h"
#include "SearchContext.h"
#include "SearchSettings.h"
#include "SolveWatch.h"

class CbcModel;
class CglPreProcess;
class OsiClpSolverInterface;
class OsiSolverInterface;

namespace orvanta_solver {

class SilentHandler;

class CbcRun {
public:
    // A run on `lp`, its own: silenced, and with a watch its simplex (and every copy the model
    // makes) asks the watch at every iteration (Watch in WatchHandlers.h).
    CbcRun(std::unique_ptr<OsiClpSolverInterface> lp, SolveWatch* watch);
    CbcRun(const CbcRun&) = delete;
    CbcRun& operator=(const CbcRun&) = delete;
    ~CbcRun();

    OsiClpSolverInterface& Lp() { return *lp_; }
    // CglPreProcess on the LP with that many passes; false when it finds the problem infeasible,
    // and the model then works on the LP as it is.
    bool Preprocess(int passes);
    // The model, on the preprocessed problem if there is one, configured by configure(model),
    // and its branch and bound. Its best solution in the LP's columns (the preprocessing undone),
    // or null.
    template <class Configure>
    const double* Search(Configure&& configure) {
        CbcModel& model = MakeModel();
        try {
            configure(model);
            return BranchAndBound();
        } catch (const std::bad_alloc&) {
            static_cast<void>(model_.release());
            throw;
        }
    }
    CbcModel& Model() { return *model_; }

private:
    CbcModel& MakeModel();
    const double* BranchAndBound();

    std::unique_ptr<SilentHandler> silent_;  // first: the engine objects below only borrow it
    std::unique_ptr<OsiClpSolverInterface> lp_;
    std::unique_ptr<CglPreProcess> process_;
    OsiSolverInterface* reduced_ = nullptr;  // the preprocessed problem, the preprocessor's
    std::unique_ptr<CbcModel> model_;  // last: it goes first
};

// The outcome of a finished run in the search's columns. found: its best solution in the LP's
// columns (or null), floored, mended and filled, and taken only when it keeps every row and beats
// best. Every solution of at least `floor` + 1 was sought (floor: the target less one), so a
// complete run proves that none lies above the larger of floor and what it found; bound is the
// bound proven before it, which an abandoned run keeps.
Level Outcome(CbcModel& model, const double* found, const PackingProblem& problem, double best,
              double floor, double bound, const SolveWatch& watch);

// CLP's initial solve puts a SIGINT handler of its own in place for its duration and then puts
// back the one it found; solves on several threads at once cross their restores and leave the
// host's handler lost. The LP (and every copy made of it) is told to leave the signals alone.
void LeaveSignalsAlone(OsiClpSolverInterface& lp);

// Two solutions differ by a whole number: the search prunes every node that cannot beat its
// cutoff by almost one.
void PruneByWholeUnits(CbcModel& model);

// The search asks only for solutions of at least target: two solutions differ by a whole number,
// so it prunes every node that cannot reach it, and its own first solutions below it do not
// take the cutoff back.
void AskAtLeast(CbcModel& model, double target);

// CBC's heuristics in every tree search: rounding, the feasibility pump, the combination of
// solutions and diving on the coefficients (the one that finds the sensor models' optima early);
// with `tuned` the pump as the cbc program tunes it by default, and RINS where `rins` allows it:
// on right parts near 2^31 RINS drives CLP into an assertion that aborts the process (RinsFits).
// The model copies them.
void AddHeuristics(CbcModel& model, bool tuned, bool rins = false);

// With settings.treeDiving 0, the model's diving heuristics run at its root only.
void DiveAtRootOnly(CbcModel& model, const SearchSettings& settings);

// Whether RINS may run on the problem: its right parts are all small.
bool RinsFits(const PackingProblem& problem);

// The cut generators of CBC's default strategy, in its order: probing, Gomory, knapsack covers,
// cliques, odd holes, MIR, flow covers, two-step MIR, zero-half; each at the root only
// (rootOnly: their rows are dense on these matrices and would slow every node after it), or
// where CBC finds they pay (at the root, then in the tree as often as their cuts helped; odd
// holes only there, two-step MIR always at the root alone).
void AddCuts(CbcModel& model, bool rootOnly);

// The settings that every tree search shares: CBC's strong branching as the settings give it,
// CLP's work regions, and with a watch its handler (told rootBound and the incumbent's objective
// best) and the time left.
void WatchAndBranch(CbcModel& model, SolveWatch& watch, double rootBound, double best,
                    const SearchSettings& settings);

// OsiClpSolverInterface's special option "keep work regions as much as possible" on the model's
// solver, when the settings ask for it: with it the trees on the sensor models come out smaller,
// at the same time a node (bench/DECISIONS.md#work-regions).
void KeepWorkRegions(CbcModel& model, const SearchSettings& settings);

// OsiClpSolverInterface's special option "just go to the first factorization in fast dual" on the
// model's solver, when settings.strongFirstFactorization asks for it: strong branching then looks
// at each candidate for at most one stretch between refactorizations, as the cbc program's
// default does (bench/DECISIONS.md#node-throughput).
void StrongToFirstFactorization(CbcModel& model, const SearchSettings& settings);

// Whether a tree search from the incumbent's objective best under `bound` is a proof on clique
// rows: every row of the context has right part 1 and the bound lies settings.cliqueProofGap
// or more above best. Its LP is then lighter and its nodes cut by cliques (bench/DECISIONS.md
// #cliques-tree).
bool CliqueProof(const SearchContext& context, double best, double bound);

// For such a proof, the LP of a tree search without the rows that the context leaves out of
// the trees, but those whose lower side rowLower (one per row of the problem, if given) lifts
// above 0. Every pair of columns of a row left out is in a row kept: the same whole solutions.
void LeaveOutRows(OsiClpSolverInterface& lp, const SearchContext& context,
                  const std::vector<double>* rowLower = nullptr);

// For such a proof from best under bound, after WatchAndBranch: CglClique every
// settings.treeCliqueCuts nodes (the violated cliques in place of the rows left out) and
// settings.proofStrong strong branching candidates, none from settings.proofStrongGap under the
// bound on (only the proof is then left).
void ProveOnCliques(CbcModel& model, const SearchContext& context, double best, double bound);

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

}  // namespace orvanta_solver

#endif
