// The root phase of the integer search on mid-size problems: CBC's heuristics at the root (the
// feasibility pump as the cbc program tunes it, rounding), optionally after CglPreProcess and
// with CBC's cut generators, for a few nodes at most. Many mid-size sensor and set-packing
// problems are settled there: the pump finds the optimum at the floor of the LP bound. The
// search runs it twice: on the problem as it is, and if that leaves it open, preprocessed.
#ifndef ORVANTA_SOLVER_ROOTPHASE_H
#define ORVANTA_SOLVER_ROOTPHASE_H

#include <limits>
#include <vector>

#include "PackingProblem.h"
#include "SearchSettings.h"
#include "SolveWatch.h"
#include "TreeSearch.h"

class OsiClpSolverInterface;

namespace orvanta_solver {

// Whether the root phase runs on the search's problem: it is on, the problem is not dense, and
// it has at most settings.rootPhaseCells cells in its kept rows (bench/DECISIONS.md#root-phase).
bool RootPhaseRuns(const PackingProblem& search, const SearchSettings& settings);

// The root phase on a copy of `root` (the root LP, solved, its columns integer), for solutions
// better than `incumbent`; bound is the bound proven so far. The solution of the preprocessed
// problem is mapped back and checked on the search's problem: Level::solution holds it only when
// it keeps every row and beats the incumbent. Complete, nothing better than Level::solution (or
// the incumbent) exists.
// Attempt 1 is the phase's second attempt, with its own passes, cuts and nodes (the
// rootPhase2... settings), attempt 2 the same without the incumbent's cutoff (a solution is
// still taken only when it beats the incumbent); mostNodes caps the nodes (what a node limit
// leaves).
Level RunRootPhase(const PackingProblem& search, const OsiClpSolverInterface& root,
                   const std::vector<double>& incumbent, double bound, SolveWatch& watch,
                   const SearchSettings& settings, int attempt = 0,
                   long long mostNodes = std::numeric_limits<long long>::max());

}  // namespace orvanta_solver

#endif
