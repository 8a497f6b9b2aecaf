// The solver layer's translation tables: engine status codes to our status, engine values to vector
// values. The headers are engine-free, so the tables are checked without running a solve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../solver/EngineStatus.h"
#include "../solver/ValueRules.h"

using orvanta_solver::Engine;
using orvanta_solver::MapEngineStatus;
using orvanta_solver::SolveStatus;

namespace {

struct StatusCase {
    Engine engine;
    int status;
    int secondary;
    SolveStatus expected;
};

// Guards against a code read as "proven optimal" that is not (which would set m_nStatus to 1), and
// against codes the table does not know being taken for any known end.
const StatusCase kStatusCases[] = {
    {Engine::kClp, 0, 0, SolveStatus::kOptimal},
    {Engine::kClp, 0, 2, SolveStatus::kFailed},  // optimal only while scaled
    {Engine::kClp, 0, 7, SolveStatus::kFailed},  // postsolve says not optimal
    {Engine::kClp, 1, 0, SolveStatus::kInfeasible},
    {Engine::kClp, 2, 0, SolveStatus::kUnbounded},
    {Engine::kClp, 3, 9, SolveStatus::kLimitReached},
    {Engine::kClp, 4, 0, SolveStatus::kFailed},
    {Engine::kClp, 5, 100, SolveStatus::kInterrupted},
    {Engine::kClp, -1, 0, SolveStatus::kUnknown},
    {Engine::kClp, 6, 0, SolveStatus::kUnknown},
    {Engine::kClp, 42, 0, SolveStatus::kUnknown},
    {Engine::kCbc, 0, 0, SolveStatus::kOptimal},
    {Engine::kCbc, 0, 1, SolveStatus::kInfeasible},
    {Engine::kCbc, 0, 7, SolveStatus::kUnbounded},
    {Engine::kCbc, 0, 3, SolveStatus::kUnknown},
    {Engine::kCbc, 1, 2, SolveStatus::kLimitReached},
    {Engine::kCbc, 1, 3, SolveStatus::kLimitReached},
    {Engine::kCbc, 1, 4, SolveStatus::kLimitReached},
    {Engine::kCbc, 1, 6, SolveStatus::kLimitReached},
    {Engine::kCbc, 1, 8, SolveStatus::kLimitReached},
    {Engine::kCbc, 1, 5, SolveStatus::kInterrupted},
    {Engine::kCbc, 1, 0, SolveStatus::kUnknown},
    {Engine::kCbc, 2, 0, SolveStatus::kFailed},
    {Engine::kCbc, 5, 5, SolveStatus::kInterrupted},
    {Engine::kCbc, -1, -1, SolveStatus::kUnknown},
    {Engine::kCbc, 3, 0, SolveStatus::kUnknown},
    {Engine::kCbc, 0, 99, SolveStatus::kUnknown},
};

}  // namespace

TEST(EngineStatusMapping, TranslatesEveryCodeOfTheTable) {
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(testing::Message() << (c.engine == Engine::kClp ? "CLP " : "CBC ") << c.status
                                        << "/" << c.secondary);
        EXPECT_EQ(MapEngineStatus(c.engine, c.status, c.secondary), c.expected);
    }
}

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
