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

// A bound on every solution's objective from any row prices y (negative ones read as 0), by weak
// duality: sum b(i) y(i) + sum u(j) max(0, 1 - sum of y over the rows of column j). Every column
// bound must be finite. Summed in long double: the stop test compares its floor.
double DualBound(const PackingProblem& problem, const double* rowPrices);

// What every solution of objective at least `target` obeys, read from row prices y (negative ones
// read as 0). With z the DualBound of y, the objective of a solution x is z minus three sums of
// terms that are never negative: y(i) times the room x leaves in row i, the excess of column j's
// prices over 1 times x(j), and their shortfall below 1 times the room x(j) leaves below its
// bound. At an objective of at least target, each term is at most g = z - target, which caps the
// columns and asks the priced rows to be nearly full. `possible` is false when g < 0.
struct TargetBounds {
    bool possible = true;
    std::vector<double> columnLower;
    std::vector<double> columnUpper;
    std::vector<double> rowLower;  // 0 where the prices ask nothing
};
TargetBounds BoundsForTarget(const PackingProblem& problem, const double* rowPrices, double target);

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
