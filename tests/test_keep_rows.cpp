// The clean-up of a continuous vector: every row within its right part after it, the values in
// their bounds, and as little of the objective given up as the rows' excess asks. A fault here
// hands the host a vector over its batteries, or one that loses objective for nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "Instances.h"
#include "KeepRows.h"
#include "PackingProblems.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"

namespace {

using orvanta_solver::PackingProblem;

constexpr double kLarge = 2147483647.0;

// The activities of the kept rows, summed in long double.
std::vector<long double> Activities(const PackingProblem& problem, const std::vector<double>& x) {
    std::vector<long double> activity(static_cast<size_t>(problem.rows), 0.0L);
    for (int j = 0; j < problem.columns; ++j)
        for (const int r : orvanta_solver::RowsOf(problem, j))
            activity[static_cast<size_t>(r)] += x[static_cast<size_t>(j)];
    return activity;
}

struct KeepCase {
    std::string name;
    std::vector<std::vector<int>> columns;
    std::vector<double> rightParts;
    double bound;
    std::vector<double> x;
    std::vector<double> expected;
};

void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.name; }

// Each case is a fault: a vector within its rows changed, an excess of the sums' own rounding
// (the triangle's vector in the README) mended, the wrong column lowered, a value taken below 0,
// the room a lowering left unused, a column bound crossed.
const KeepCase kKeepCases[] = {
    {"leaves_a_vector_within_its_rows", {{0, 1}, {0}, {1}}, {1, 1}, kLarge, {0.5, 0.5, 0.5},
     {0.5, 0.5, 0.5}},
    {"leaves_an_excess_of_rounding_size",
     {{0, 2}, {0, 1}, {1, 2}},
     {1, 1, 1},
     kLarge,
     {0.49999999999949996, 0.5000000000005, 0.5000000000005},
     {0.49999999999949996, 0.5000000000005, 0.5000000000005}},
    {"lowers_the_largest_value_first", {{0}, {0}}, {1}, kLarge, {0.3, 0.7000003}, {0.3, 0.7}},
    {"lowers_in_turn_never_below_zero", {{0}, {0}, {0}}, {1}, kLarge, {0.3, 0.9, 0.9},
     {0.3, 0, 0.7}},
    {"raises_into_the_room_a_lowering_left",
     {{0, 1}, {0}, {1}},
     {1, 1},
     kLarge,
     {0.6000003, 0.4, 0.3999999},
     {0.6, 0.4, 0.4}},
    {"keeps_the_column_bound", {{0}, {0}}, {5}, 2, {2.0000001, -3e-7}, {2, 0}},
};

class KeepRows : public ::testing::TestWithParam<KeepCase> {};

TEST_P(KeepRows, GivesAVectorWithinEveryRow) {
    const KeepCase& c = GetParam();
    const PackingProblem problem = ByColumns(c.columns, c.rightParts, c.bound);
    std::vector<double> x = c.x;
    orvanta_solver::KeepRows(problem, x);
    ASSERT_EQ(x.size(), c.expected.size());
    for (size_t j = 0; j < x.size(); ++j)
        EXPECT_NEAR(x[j], c.expected[j], 1e-15) << "column " << j;
    if (c.x == c.expected) {
        EXPECT_EQ(x, c.x);  // left exactly as it was
    }
    const std::vector<long double> activity = Activities(problem, x);
    for (size_t i = 0; i < activity.size(); ++i)
        EXPECT_LE(activity[i], c.rightParts[i] * (1 + 1e-11L)) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepRows, ::testing::ValuesIn(kKeepCases), CaseName<KeepCase>);

// Vectors over their rows by the simplex's tolerance, on random problems: after the clean-up
// every row holds within 1e-11 of its right part, every value is in its bounds, and the objective
// lost is at most the rows' summed excess.
TEST(KeepRowsRandom, EveryRowHoldsAndLittleIsLost) {
    std::mt19937 random(20261225);
    int lowered = 0;
    for (int model = 0; model < 200; ++model) {
        const int rows = 3 + model % 20;
        const int columns = 3 + model % 30;
        std::vector<std::vector<int>> byColumn(static_cast<size_t>(columns));
        for (std::vector<int>& cells : byColumn) {
            for (int i = 0; i < rows; ++i)
                if (random() % 3 == 0) cells.push_back(i);
            if (cells.empty())
                cells.push_back(static_cast<int>(random() % static_cast<unsigned>(rows)));
        }
        std::vector<double> rightParts(static_cast<size_t>(rows));
        for (double& b : rightParts) b = 1 + random() % 1000;
        const PackingProblem problem = ByColumns(byColumn, rightParts, kLarge);
        // A vector filling each row to about its right part, then a little over.
        std::vector<double> x(static_cast<size_t>(columns));
        for (size_t j = 0; j < x.size(); ++j) {
            double least = kLarge;
            for (const int r : byColumn[j])
                least = std::min(least, rightParts[static_cast<size_t>(r)]);
            x[j] = least * (random() % 1000) / 1000.0 / static_cast<double>(byColumn[j].size());
        }
        const std::vector<long double> before = Activities(problem, x);
        long double fits = 1;
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i] > 0) fits = std::min(fits, rightParts[i] / before[i]);
        for (double& v : x) v = static_cast<double>(v * fits) * (1 + 1e-7 * (random() % 10));
        const std::vector<long double> over = Activities(problem, x);
        long double excess = 0;
        long double sumBefore = 0;
        for (const double v : x) sumBefore += v;
        for (size_t i = 0; i < over.size(); ++i)
            excess += std::max(0.0L, over[i] - rightParts[i]);
        orvanta_solver::KeepRows(problem, x);
        const std::vector<long double> after = Activities(problem, x);
        long double sumAfter = 0;
        for (const double v : x) {
            ASSERT_GE(v, 0) << "model " << model;
            sumAfter += v;
        }
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_LE(after[i], rightParts[i] * (1 + 1e-11L)) << "model " << model << " row " << i;
        EXPECT_GE(sumAfter, sumBefore - excess - 1e-12L) << "model " << model;
        lowered += excess > 0;
    }
    EXPECT_GT(lowered, 20);  // the table reaches rows over their right parts
}

// The continuous variant through the facade, on models where CLP's primal tolerance leaves rows
// over their right parts (by 1.2e-8 and 1.1e-11 of them before the clean-up): every row of the
// model within 1e-11 of its right part, and the objective the sum of the values returned.
TEST(KeepRowsFacade, ContinuousVectorsKeepEveryRow) {
    for (const char* name : {"setpack-1000@1", "sensor-200@1"}) {
        OVMathModel model;
        ASSERT_TRUE(bench::FillNamed(name, model));
        OVFloatSolution solution;
        ASSERT_EQ(Orvanta().CalcFloatSolution(model, solution), 0) << name;
        double sum = 0;
        for (int j = 0; j < solution.m_nNbOfValues; ++j) {
            EXPECT_GE(solution.m_pValues[j], 0) << name << " column " << j;
            sum += solution.m_pValues[j];
        }
        EXPECT_EQ(solution.m_dObjective, sum) << name;
        for (int i = 0; i < model.m_nNbOfRows; ++i) {
            long double activity = 0;
            for (int j = 0; j < model.m_nNbOfColumns; ++j)
                if (model.GetMatrixValue(i, j) == 1) activity += solution.m_pValues[j];
            const long double b = model.GetRightPartValue(i);
            ASSERT_LE(activity, b + 1e-11L * std::max(1.0L, b)) << name << " row " << i;
        }
    }
}

}  // namespace
