// Iterated local search on a whole solution of the packing problem. Its move takes one unit from
// a column and gives one to each of two others that the freed room lets rise: the objective grows
// by one and every row keeps its right part. Where no such move is left, a few
// random columns are forced up by one, the rows they overfill are mended by lowering others, and
// the moves run again; a worse result is mostly undone. A step costs the cells of a few columns'
// rows, so on the large sparse sensor-network models it takes many thousands of steps in the time
// that a CBC neighbourhood search takes for one node.
#ifndef ORVANTA_SOLVER_LOCALSEARCH_H
#define ORVANTA_SOLVER_LOCALSEARCH_H

#include <cstdint>
#include <vector>

#include "PackingProblem.h"
#include "SolveWatch.h"

namespace orvanta_solver {

// A solution at least as good as x (whole, keeping every row; one value per column), after `steps`
// perturbations drawn from the seed, or fewer when the watch stops the solve. Depends on its
// arguments alone, so calls on several threads run side by side.
std::vector<double> ImproveLocally(const PackingProblem& problem, const std::vector<double>& x,
                                   std::uint64_t seed, long long steps, SolveWatch& watch);

}  // namespace orvanta_solver

#endif
