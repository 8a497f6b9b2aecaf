// What the packing structure gives the integer search for free: every coefficient is 1 and every
// right part and bound a whole number, so the floor of an LP solution is a solution once the rows
// it overfills are mended, columns can be raised into the room their rows have left, and the
// objective of every solution is a whole number no greater than the LP optimum.
#ifndef ORVANTA_SOLVER_PACKINGSEARCH_H
#define ORVANTA_SOLVER_PACKINGSEARCH_H

#include <vector>

#include "PackingProblem.h"

class OsiSolverInterface;

namespace orvanta_solver {

// The columns of `problem` that hold a 1 in a kept row, with their bounds clamped to `bound`; the
// others are held by their bounds alone. kept[k] is the column of `problem` that column k of the
// result stands for.
PackingProblem ColumnsInRows(const PackingProblem& problem, double bound, std::vector<int>& kept);

// A solution from the values x (one per column, within the LP's tolerance of feasible): each
// floored into [0, bound], the rows still over their right part mended by lowering their columns,
// then the columns raised, largest fractional part first, by the least room left in their rows.
// Feasible by construction; every value a whole number.
std::vector<double> FloorAndFill(const PackingProblem& problem, const double* x);

// Diving from the optimal LP solution held by `lp` (a copy of the problem's relaxation, which is
// changed): the floors of the LP values become lower bounds, the columns with the largest
// fractional parts are raised by one where their rows and bounds leave a whole unit of room, and
// the LP is solved again from its last basis until its solution is integral; FloorAndFill
// finishes.
std::vector<double> Dive(const PackingProblem& problem, OsiSolverInterface& lp);

// The objective of a whole-numbered solution.
double Objective(const std::vector<double>& x);

}  // namespace orvanta_solver

#endif
