// How the engine's values become the values of a solution vector.
#ifndef ORVANTA_SOLVER_VALUERULES_H
#define ORVANTA_SOLVER_VALUERULES_H

#include <cmath>
#include <limits>

namespace orvanta_solver {

// An integer value from the engine carries tolerance noise (2.9999999, -1e-7): rounding to nearest
// keeps the value the engine meant, where truncation would store a worse vector. Clamped to the int
// range; NaN gives 0.
inline int IntegerValue(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

// The engine's primal tolerance lets a value dip slightly below its bound 0 (about -3e-7 was seen);
// no packing value is negative, and the floor of such a value would be -1. Nothing else changes.
inline double ContinuousValue(double value) { return value < 0.0 ? 0.0 : value; }

}  // namespace orvanta_solver

#endif
