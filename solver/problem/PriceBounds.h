// What the row prices of the LP relaxation (or any prices at all) prove about the integer packing
// problem: a bound on every solution's objective, and the bounds that every solution of a given
// objective obeys.
#ifndef ORVANTA_SOLVER_PRICEBOUNDS_H
#define ORVANTA_SOLVER_PRICEBOUNDS_H

#include <vector>

#include "PackingProblem.h"

namespace orvanta_solver {

// The whole bound on every solution's objective that any row prices y prove, by weak duality:
// the floor of sum b(i) y(i) + sum u(j) max(0, 1 - sum of y over the rows of column j), with the
// prices clipped into [0, 1] (negative ones and NaN read as 0) and scaled to whole numbers, so that
// it is computed exactly and no rounding can put it below a solution. +infinity when a column
// without a finite bound is short of cover.
double DualBound(const PackingProblem& problem, const double* rowPrices);

// What every whole solution of objective at least `target` obeys, read from row prices y (clipped
// and scaled as for DualBound, every step exact). With z the exact bound of y, the objective of a
// solution x is z minus three sums of terms that are never negative: y(i) times the room x leaves
// in row i, the excess of column j's prices over 1 times x(j), and their shortfall below 1 times
// the room x(j) leaves below its bound. At an objective of at least T = ceil(target), each term
// is at most g = z - T, which caps the columns and asks the priced rows to be nearly full.
// `possible` is false when g < 0.
struct TargetBounds {
    bool possible = true;
    std::vector<double> columnLower;
    std::vector<double> columnUpper;
    std::vector<double> rowLower;  // 0 where the prices ask nothing
};
TargetBounds BoundsForTarget(const PackingProblem& problem, const double* rowPrices, double target);

}  // namespace orvanta_solver

#endif
