// Iterated local search on a whole solution of the packing problem. Its move takes one unit from
// a column and gives one to each of two others that the freed room lets rise: the objective grows
// by one and every row keeps its right part. Where no move is left, a few random columns are
// forced up by one, the rows they overfill are mended by lowering others, and the moves run
// again; a worse result is mostly undone, and a walk that finds nothing better soon goes back to
// the best solution. A step touches the rows of a few columns only: on the sparse sensor-network
// models it costs about a hundredth of a CBC node, and finds better solutions than CBC's
// neighbourhood searches on the large ones (bench/DECISIONS.md#local-search).
#ifndef ORVANTA_SOLVER_LOCALSEARCH_H
#define ORVANTA_SOLVER_LOCALSEARCH_H

#include <cstdint>
#include <limits>
#include <vector>

#include "PackingProblem.h"
#include "SearchSettings.h"
#include "SolveWatch.h"

namespace orvanta_solver {

// A solution at least as good as x (whole, keeping every row; one value per column), found in steps
// drawn from the seed until the search has looked at `effort` cells of the matrix or the watch
// stops the solve, or until it holds one of at least `enough` (which no solution passes: a bound).
// Depends on its arguments alone, so calls on several threads run side by side.
std::vector<double> ImproveLocally(
    const PackingProblem& problem, const std::vector<double>& x, std::uint64_t seed,
    long long effort, SolveWatch& watch, const SearchSettings& settings,
    double enough = std::numeric_limits<double>::infinity());

}  // namespace orvanta_solver

#endif
