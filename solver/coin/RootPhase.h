// The root phase of the integer search on mid-size problems: CBC's heuristics at the root (the
// feasibility pump as the cbc program tunes it, rounding), optionally after CglPreProcess and
// with CBC's cut generators, for a few nodes at most. Many mid-size sensor and set-packing
// problems are settled there: the pump finds the optimum at the floor of the LP bound. The
// search runs it up to three times, each attempt a search of the scheduler of its own: on the
// problem as it is, and if that leaves it open, preprocessed, then without the incumbent's cutoff
// (rootPhase3First can put the last before the second, or in its place, where the first leaves
// several units under the bound).
#ifndef ORVANTA_SOLVER_ROOTPHASE_H
#define ORVANTA_SOLVER_ROOTPHASE_H

#include <memory>

#include "CbcRun.h"
#include "PackingProblem.h"
#include "Scheduler.h"
#include "SearchSettings.h"

namespace orvanta_solver {

// Whether the root phase runs on the search's problem: it is on, the problem is not dense, and
// it has at most settings.rootPhaseCells cells in its kept rows (bench/DECISIONS.md#root-phase).
bool RootPhaseRuns(const PackingProblem& search, const SearchSettings& settings);

// One attempt of the root phase on a copy of the root LP, for solutions better than the
// incumbent. The solution of the preprocessed problem is mapped back and checked on the search's
// problem: Level::solution holds it only when it keeps every row and beats the incumbent.
// Complete, nothing better than Level::solution (or the incumbent) exists. An abandoned attempt
// proves nothing and fails nothing.
// Attempt 1 is the phase's second attempt, with its own passes, cuts and nodes (the
// rootPhase2... settings), run when rootPhase2 is on; attempt 2 the same without the incumbent's
// cutoff (a solution is still taken only when it beats the incumbent), run when rootPhase3 is on
// and the bound lies at least rootPhase3Gap above the incumbent. Its nodes count against the
// node limit.
class RootPhaseAttempt : public Search {
public:
    RootPhaseAttempt(const SearchContext& context, int attempt);
    ~RootPhaseAttempt() override;
    const char* Name() const override;
    int Runs(const RoundStart& start) override;
    Ask Wants(const RoundStart& start, int index) const override;
    Level Run(const RunStart& start) override;

private:
    const SearchContext& context_;
    int attempt_;
    std::unique_ptr<OsiClpSolverInterface> lp_;  // the run's copy of the root LP
};

}  // namespace orvanta_solver

#endif
