#include "PriceBounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvanta_solver {

namespace {

// The sums of the prices carry rounding: this much room, relative to the bound, keeps every
// derived bound valid.
constexpr double kRounding = 1e-7;

}  // namespace

double DualBound(const PackingProblem& problem, const double* rowPrices) {
    long double bound = 0;
    for (int i = 0; i < problem.rows; ++i) {
        const long double y = std::max(0.0, rowPrices[i]);
        bound += y * static_cast<long double>(problem.rowUpper[static_cast<size_t>(i)]);
    }
    for (int j = 0; j < problem.columns; ++j) {
        long double covered = 0;
        for (const int r : RowsOf(problem, j)) covered += std::max(0.0, rowPrices[r]);
        if (covered < 1)
            bound += (1 - covered) * static_cast<long double>(
                                         problem.columnUpper[static_cast<size_t>(j)]);
    }
    return static_cast<double>(bound);
}

TargetBounds BoundsForTarget(const PackingProblem& problem, const double* rowPrices,
                             double target) {
    TargetBounds bounds;
    const double z = DualBound(problem, rowPrices);
    const double room = z - target + kRounding * std::max(1.0, std::fabs(z));
    bounds.possible = room >= 0;
    bounds.columnLower.assign(static_cast<size_t>(problem.columns), 0.0);
    bounds.columnUpper = problem.columnUpper;
    bounds.rowLower.assign(static_cast<size_t>(problem.rows), 0.0);
    if (!bounds.possible) return bounds;
    // The most that a term of this weight allows its quantity, or -1 when that is `most` or more.
    const auto allowed = [room](double weight, double most) {
        if (weight <= 0 || room / weight >= most) return -1.0;
        return std::floor(room / weight);
    };
    for (int i = 0; i < problem.rows; ++i) {
        const double b = problem.rowUpper[static_cast<size_t>(i)];
        const double unused = allowed(rowPrices[i], b);
        if (unused >= 0) bounds.rowLower[static_cast<size_t>(i)] = b - unused;
    }
    for (int j = 0; j < problem.columns; ++j) {
        double covered = 0;
        for (const int r : RowsOf(problem, j)) covered += std::max(0.0, rowPrices[r]);
        const double u = problem.columnUpper[static_cast<size_t>(j)];
        const double most = allowed(covered - 1, u);
        if (most >= 0) bounds.columnUpper[static_cast<size_t>(j)] = most;
        const double below = allowed(1 - covered, u);
        if (below >= 0) bounds.columnLower[static_cast<size_t>(j)] = u - below;
    }
    return bounds;
}

}  // namespace orvanta_solver
