// The solver layer's rules for turning engine values into vector values. The header is engine-free,
// so the rules are checked without running a solve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ValueRules.h"

// Guards against truncation (2.9999999 stored as 2 under a "proven optimal" status), against
// overflow of the int conversion, and against negative noise surviving as a value below 0.
TEST(EngineValueRules, RoundIntegersToNearestAndClampContinuousAtZero) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct {
        double value;
        int expected;
    } integerCases[] = {
        {2.9999999, 3}, {-0.0000001, 0}, {3.0000001, 3}, {0.4999, 0}, {7.0, 7},
        {2147483647.0, kMax}, {2147483646.9999, kMax}, {1e12, kMax}, {-1e12, kMin},
        {std::nan(""), 0},
    };
    for (const auto& c : integerCases) EXPECT_EQ(orvanta_solver::IntegerValue(c.value), c.expected) << c.value;

    EXPECT_EQ(orvanta_solver::ContinuousValue(-3e-7), 0.0);
    EXPECT_EQ(orvanta_solver::ContinuousValue(-1.0), 0.0);
    EXPECT_EQ(orvanta_solver::ContinuousValue(0.5), 0.5);
    EXPECT_EQ(orvanta_solver::ContinuousValue(1e300), 1e300);
}
