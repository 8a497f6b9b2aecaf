// What the row prices of the LP relaxation (or any prices at all) prove about the integer packing
// problem: a bound on every solution's objective, and the bounds that every solution of a given
// objective obeys.
#ifndef ORVANTA_SOLVER_PRICEBOUNDS_H
#define ORVANTA_SOLVER_PRICEBOUNDS_H

#include <vector>

#include "PackingProblem.h"

namespace orvanta_solver {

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

}  // namespace orvanta_solver

#endif
