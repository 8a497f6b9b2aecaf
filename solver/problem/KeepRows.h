// Brings a continuous vector of the packing problem inside its rows: the simplex's primal
// tolerance leaves rows over their right parts by up to a few times 1e-7.
#ifndef ORVANTA_SOLVER_KEEPROWS_H
#define ORVANTA_SOLVER_KEEPROWS_H

#include <vector>

#include "PackingProblem.h"

namespace orvanta_solver {

// Every value into [0, its column bound] (NaN to 0). Then each kept row whose activity, summed in
// long double, is over its right part b by more than 1e-11 * max(1, b) has its columns lowered,
// the largest value first and never below 0, until the activity is at most b; after such a
// lowering each column of a kept row is raised, in column order, into the room that its bound
// and its rows leave where that room is larger than the same size. A vector whose rows are all
// within that size keeps its values.
void KeepRows(const PackingProblem& problem, std::vector<double>& x);

}  // namespace orvanta_solver

#endif
