#include "PriceBounds.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace orvanta_solver {

namespace {

// 128 bits hold the scaled bound of any model: right parts and column bounds below 2^31 times
// prices below 2^62, over at most 5000 rows and columns. The sums still check for overflow. Two
// words of our own rather than a compiler's 128-bit type, which not every supported compiler has.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

Wide Widen(std::uint64_t value) { return Wide{0, value}; }

bool operator<(const Wide& a, const Wide& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}
bool operator>=(const Wide& a, const Wide& b) { return !(a < b); }

// a - b for a >= b.
Wide Minus(const Wide& a, const Wide& b) {
    return Wide{a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

// value * 2^shift for shift < 64 and a result below 2^128.
Wide ShiftedLeft(std::uint64_t value, int shift) {
    if (shift == 0) return Widen(value);
    return Wide{value >> (64 - shift), value << shift};
}

// floor(value / 2^shift) for shift < 64.
Wide ShiftedRight(const Wide& value, int shift) {
    if (shift == 0) return value;
    return Wide{value.high >> shift, (value.low >> shift) | (value.high << (64 - shift))};
}

// The whole product of two 64-bit numbers, from their 32-bit halves.
Wide Product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t mask = 0xffffffffu;
    const std::uint64_t low = (a & mask) * (b & mask);
    const std::uint64_t middle1 = (a >> 32) * (b & mask);
    const std::uint64_t middle2 = (a & mask) * (b >> 32);
    const std::uint64_t high = (a >> 32) * (b >> 32);
    const std::uint64_t carry = ((low >> 32) + (middle1 & mask) + (middle2 & mask)) >> 32;
    return Wide{high + (middle1 >> 32) + (middle2 >> 32) + carry,
                low + (middle1 << 32) + (middle2 << 32)};
}

// sum += addend; false on overflow past 128 bits.
bool Add(Wide& sum, const Wide& addend) {
    const std::uint64_t low = sum.low + addend.low;
    const std::uint64_t carry = low < sum.low ? 1 : 0;
    const std::uint64_t high = sum.high + addend.high;
    if (high < sum.high || high + carry < high) return false;
    sum = Wide{high + carry, low};
    return true;
}

// floor(value / divisor) for divisor > 0, or false when that is 2^64 or more.
bool Quotient(const Wide& value, std::uint64_t divisor, std::uint64_t& quotient) {
    if (value.high >= divisor) return false;
    // Long division, a bit at a time: the remainder stays below the divisor.
    std::uint64_t remainder = value.high;
    quotient = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const bool top = (remainder >> 63) != 0;
        remainder = (remainder << 1) | ((value.low >> bit) & 1);
        quotient <<= 1;
        if (top || remainder >= divisor) {
            remainder -= divisor;
            quotient |= 1;
        }
    }
    return true;
}

// Right parts and column bounds up to this are whole numbers in the exact sums; a larger one
// (no bound at all) makes every term it is part of unbounded.
constexpr double kLargest = 4611686018427387904.0;  // 2^62

// A right part or a column bound as the whole number that whole solutions obey, or false when it
// is too large to stand in the sums.
bool Whole(double value, std::uint64_t& whole) {
    if (!(value < kLargest)) return false;
    whole = value > 0 ? static_cast<std::uint64_t>(std::floor(value)) : 0;
    return true;
}

// The row prices clipped into [0, 1] (a price above 1 lowered to 1 keeps every column of its row
// covered), times S = 2^shift and rounded up to whole numbers, so that every sum below is exact:
// S z = sum b(i) y'(i) + sum u(j) max(0, S - c(j)), with c(j) the sum of y' over column j's rows.
struct ScaledPrices {
    int shift = 0;
    std::uint64_t scale = 0;
    std::vector<std::uint64_t> price;
    std::vector<std::uint64_t> cover;
    std::vector<std::uint64_t> rowUpper;
    bool bounded = true;  // false: S z overflows or takes an unbounded term
    Wide scaledBound;
};

bool AddProduct(Wide& sum, std::uint64_t a, std::uint64_t b) { return Add(sum, Product(a, b)); }

ScaledPrices Scale(const PackingProblem& problem, const double* rowPrices) {
    ScaledPrices scaled;
    // The largest cover is at most the longest column's length times S, which must stay below
    // 2^63; within that the finest scale (2^50 for columns of 5000 rows).
    int longest = 1;
    for (int j = 0; j < problem.columns; ++j)
        longest = std::max(longest, RowsOf(problem, j).size());
    int bits = 0;
    while ((longest >> bits) != 0) ++bits;
    scaled.shift = std::min(62, 63 - bits);
    scaled.scale = std::uint64_t{1} << scaled.shift;
    scaled.price.resize(static_cast<size_t>(problem.rows));
    scaled.rowUpper.resize(static_cast<size_t>(problem.rows));
    for (size_t i = 0; i < scaled.price.size(); ++i) {
        const double y = rowPrices[i];
        std::uint64_t& p = scaled.price[i];
        if (!(y > 0)) p = 0;
        else if (y >= 1) p = scaled.scale;
        else p = static_cast<std::uint64_t>(std::ceil(std::ldexp(y, scaled.shift)));
        if (!Whole(problem.rowUpper[i], scaled.rowUpper[i])) {
            scaled.rowUpper[i] = std::numeric_limits<std::uint64_t>::max();
            if (p > 0) scaled.bounded = false;
        } else if (!AddProduct(scaled.scaledBound, scaled.rowUpper[i], p)) {
            scaled.bounded = false;
        }
    }
    scaled.cover.resize(static_cast<size_t>(problem.columns));
    for (int j = 0; j < problem.columns; ++j) {
        std::uint64_t& c = scaled.cover[static_cast<size_t>(j)];
        c = 0;
        for (const int r : RowsOf(problem, j)) c += scaled.price[static_cast<size_t>(r)];
        if (c >= scaled.scale) continue;
        std::uint64_t u = 0;
        if (!Whole(problem.columnUpper[static_cast<size_t>(j)], u) ||
            !AddProduct(scaled.scaledBound, u, scaled.scale - c))
            scaled.bounded = false;
    }
    return scaled;
}

// floor(room / weight) when that is less than `most`, or -1 when the term says nothing.
double Allowed(Wide room, std::uint64_t weight, std::uint64_t most) {
    if (weight == 0) return -1;
    std::uint64_t allowed = 0;
    // Whole solutions' values are below 2^53 here, so a bound that small is a double exactly.
    constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
    if (!Quotient(room, weight, allowed) || allowed >= most || allowed >= kExact) return -1;
    return static_cast<double>(allowed);
}

}  // namespace

double DualBound(const PackingProblem& problem, const double* rowPrices) {
    const ScaledPrices scaled = Scale(problem, rowPrices);
    if (!scaled.bounded) return std::numeric_limits<double>::infinity();
    const Wide whole = ShiftedRight(scaled.scaledBound, scaled.shift);
    if (whole.high != 0 || whole.low >= (std::uint64_t{1} << 53))
        return std::numeric_limits<double>::infinity();
    return static_cast<double>(whole.low);
}

TargetBounds BoundsForTarget(const PackingProblem& problem, const double* rowPrices,
                             double target) {
    TargetBounds bounds;
    bounds.columnLower.assign(static_cast<size_t>(problem.columns), 0.0);
    bounds.columnUpper = problem.columnUpper;
    bounds.rowLower.assign(static_cast<size_t>(problem.rows), 0.0);
    const ScaledPrices scaled = Scale(problem, rowPrices);
    if (!scaled.bounded) return bounds;
    // A whole solution of objective at least target has objective at least T = ceil(target).
    const double whole = std::ceil(std::max(0.0, target));
    if (!(whole < kLargest)) {
        bounds.possible = false;
        return bounds;
    }
    const Wide scaledTarget = ShiftedLeft(static_cast<std::uint64_t>(whole), scaled.shift);
    bounds.possible = scaled.scaledBound >= scaledTarget;
    if (!bounds.possible) return bounds;
    // S z - S T: every term of S (z - objective) is at most this much.
    const Wide room = Minus(scaled.scaledBound, scaledTarget);
    for (size_t i = 0; i < bounds.rowLower.size(); ++i) {
        const std::uint64_t b = scaled.rowUpper[i];
        const double unused = Allowed(room, scaled.price[i], b);
        if (unused >= 0) bounds.rowLower[i] = static_cast<double>(b) - unused;
    }
    for (size_t j = 0; j < bounds.columnUpper.size(); ++j) {
        const std::uint64_t c = scaled.cover[j];
        std::uint64_t u = std::numeric_limits<std::uint64_t>::max();
        Whole(problem.columnUpper[j], u);
        if (c > scaled.scale) {
            const double most = Allowed(room, c - scaled.scale, u);
            if (most >= 0) bounds.columnUpper[j] = most;
        } else if (c < scaled.scale) {
            const double below = Allowed(room, scaled.scale - c, u);
            if (below >= 0) bounds.columnLower[j] = static_cast<double>(u) - below;
        }
    }
    return bounds;
}

}  // namespace orvanta_solver
