// What row prices prove about the integer packing problem, checked against every solution of small
// random problems: the dual bound is never below an objective, and no solution of at least the
// target breaks a bound that BoundsForTarget derives for that target. A wrong bound here would
// let the integer search call a worse solution optimal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "PackingProblems.h"
#include "PriceBounds.h"

namespace {

using orvanta_solver::BoundsForTarget;
using orvanta_solver::DualBound;
using orvanta_solver::PackingProblem;
using orvanta_solver::TargetBounds;

// Every column in one to all rows; right parts 1..4; column bounds small or the int range.
PackingProblem RandomProblem(std::mt19937& random, int rows, int columns) {
    PackingProblem problem;
    problem.rows = rows;
    problem.columns = columns;
    problem.columnStarts.push_back(0);
    for (int j = 0; j < columns; ++j) {
        for (int i = 0; i < rows; ++i)
            if (random() % 2 == 0) problem.rowIndices.push_back(i);
        if (problem.rowIndices.size() == static_cast<size_t>(problem.columnStarts.back()))
            problem.rowIndices.push_back(static_cast<int>(random() % static_cast<unsigned>(rows)));
        problem.columnStarts.push_back(static_cast<int>(problem.rowIndices.size()));
        problem.columnUpper.push_back(random() % 3 == 0 ? 1.0 + random() % 2 : 2147483647.0);
    }
    for (int i = 0; i < rows; ++i) problem.rowUpper.push_back(1.0 + random() % 4);
    return problem;
}

// Every solution: each x(j) up to its bound and the least right part of its rows.
void EachSolution(const PackingProblem& problem,
                  const std::function<void(const std::vector<int>&)>& visit) {
    std::vector<int> most(static_cast<size_t>(problem.columns));
    for (int j = 0; j < problem.columns; ++j) {
        double cap = problem.columnUpper[static_cast<size_t>(j)];
        for (int k = problem.columnStarts[j]; k < problem.columnStarts[j + 1]; ++k)
            cap = std::min(cap, problem.rowUpper[static_cast<size_t>(problem.rowIndices[k])]);
        most[static_cast<size_t>(j)] = static_cast<int>(cap);
    }
    std::vector<int> x(most.size(), 0);
    for (;;) {
        std::vector<double> load(static_cast<size_t>(problem.rows), 0.0);
        for (int j = 0; j < problem.columns; ++j)
            for (int k = problem.columnStarts[j]; k < problem.columnStarts[j + 1]; ++k)
                load[static_cast<size_t>(problem.rowIndices[k])] += x[static_cast<size_t>(j)];
        bool keeps = true;
        for (int i = 0; i < problem.rows; ++i)
            keeps = keeps && load[static_cast<size_t>(i)] <= problem.rowUpper[static_cast<size_t>(i)];
        if (keeps) visit(x);
        size_t j = 0;
        while (j < x.size() && x[j] == most[j]) x[j++] = 0;
        if (j == x.size()) return;
        ++x[j];
    }
}

TEST(PriceBounds, NoSolutionOfTheTargetBreaksABound) {
    std::mt19937 random(20261223);
    int cappedColumns = 0;
    int raisedColumns = 0;
    int filledRows = 0;
    int impossible = 0;
    for (int model = 0; model < 300; ++model) {
        const PackingProblem problem = RandomProblem(random, 2 + model % 3, 3 + model % 3);
        // Prices of every kind: none, small, around 1, above 1, and negative ones (read as 0).
        std::vector<double> prices(static_cast<size_t>(problem.rows));
        for (double& y : prices) {
            const unsigned kind = random() % 5;
            y = kind == 0 ? 0.0 : kind == 1 ? -0.5 : kind == 2 ? 0.5 : (random() % 1000) / 700.0;
        }
        int optimum = 0;
        EachSolution(problem, [&](const std::vector<int>& x) {
            int sum = 0;
            for (const int v : x) sum += v;
            optimum = std::max(optimum, sum);
        });
        const double z = DualBound(problem, prices.data());
        ASSERT_GE(z + 1e-9, optimum) << "model " << model;
        for (int target = std::max(0, optimum - 2); target <= optimum + 1; ++target) {
            const TargetBounds bounds = BoundsForTarget(problem, prices.data(), target);
            if (!bounds.possible) {
                ++impossible;
                EXPECT_GT(target, optimum) << "model " << model;
                continue;
            }
            for (int j = 0; j < problem.columns; ++j) {
                cappedColumns += bounds.columnUpper[static_cast<size_t>(j)] <
                                 problem.columnUpper[static_cast<size_t>(j)];
                raisedColumns += bounds.columnLower[static_cast<size_t>(j)] > 0;
            }
            for (const double lower : bounds.rowLower) filledRows += lower > 0;
            EachSolution(problem, [&](const std::vector<int>& x) {
                int sum = 0;
                for (const int v : x) sum += v;
                if (sum < target) return;
                for (int j = 0; j < problem.columns; ++j) {
                    EXPECT_GE(x[static_cast<size_t>(j)], bounds.columnLower[static_cast<size_t>(j)])
                        << "model " << model << " target " << target << " column " << j;
                    EXPECT_LE(x[static_cast<size_t>(j)], bounds.columnUpper[static_cast<size_t>(j)])
                        << "model " << model << " target " << target << " column " << j;
                }
                std::vector<double> load(static_cast<size_t>(problem.rows), 0.0);
                for (int j = 0; j < problem.columns; ++j)
                    for (int k = problem.columnStarts[j]; k < problem.columnStarts[j + 1]; ++k)
                        load[static_cast<size_t>(problem.rowIndices[k])] += x[static_cast<size_t>(j)];
                for (int i = 0; i < problem.rows; ++i)
                    EXPECT_GE(load[static_cast<size_t>(i)], bounds.rowLower[static_cast<size_t>(i)])
                        << "model " << model << " target " << target << " row " << i;
            });
        }
    }
    // The table reaches every kind of bound, so bounds that say nothing would not pass.
    EXPECT_GT(cappedColumns, 0);
    EXPECT_GT(raisedColumns, 0);
    EXPECT_GT(filledRows, 0);
    EXPECT_GT(impossible, 0);
}

constexpr double kLarge = 2147483647.0;

struct ExactCase {
    std::string name;
    std::vector<std::vector<int>> columns;
    std::vector<double> rightParts;
    std::vector<double> columnBounds;
    std::vector<double> prices;
    double wholeBound;         // the floor of the exact bound of these prices
    std::vector<int> solution;  // a whole solution of the problem
};

void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

// Each case is a fault of a bound computed with rounding or tolerances: prices above 1 taken as
// they are (a weaker bound), a cover short of 1 by 1e-12 taken as full (a bound of 1 below the
// solution of 2 that a large column bound allows), prices of a third whose double sum is exactly
// 1 (a bound of 0), a bound 1e-10 below a whole number given room for one more (a target above
// it called possible), and the floor of a bound that is a whole number.
const ExactCase kExactCases[] = {
    {"triangle_half_prices", {{0, 2}, {0, 1}, {1, 2}}, {1, 1, 1}, {kLarge, kLarge, kLarge},
     {0.5, 0.5, 0.5}, 1, {1, 0, 0}},
    {"prices_above_one_read_as_one", {{0, 2}, {0, 1}, {1, 2}}, {1, 1, 1},
     {kLarge, kLarge, kLarge}, {3, 3, 3}, 3, {1, 0, 0}},
    {"cover_short_by_a_rounding", {{0, 1}, {0}, {1}}, {1, 1}, {kLarge, kLarge, 5e11},
     {1, 1 - 1e-12}, 2, {0, 1, 1}},
    {"thirds_that_sum_to_one_in_doubles", {{0, 1, 2}}, {1, 1, 1}, {kLarge},
     {1.0 / 3, 1.0 / 3, 1.0 / 3}, 1, {1}},
    {"bound_just_below_a_whole_number", {{0, 1}}, {1, 0}, {kLarge}, {1 - 1e-10, 2e-10}, 0, {0}},
    {"whole_bound_of_optimal_prices", {{0}, {1}, {0, 1}}, {2, 1}, {kLarge, kLarge, kLarge},
     {1, 1}, 3, {2, 1, 0}},
};

class ExactPriceBounds : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactPriceBounds, BoundTheSolutionExactly) {
    const ExactCase& c = GetParam();
    PackingProblem problem = ByColumns(c.columns, c.rightParts, kLarge);
    problem.columnUpper = c.columnBounds;
    EXPECT_EQ(DualBound(problem, c.prices.data()), c.wholeBound);
    int objective = 0;
    for (const int v : c.solution) objective += v;
    ASSERT_LE(objective, c.wholeBound);
    // The solution obeys what its own objective asks, and no target above the bound is possible.
    const TargetBounds bounds = BoundsForTarget(problem, c.prices.data(), objective);
    ASSERT_TRUE(bounds.possible);
    std::vector<double> load(static_cast<size_t>(problem.rows), 0.0);
    for (int j = 0; j < problem.columns; ++j) {
        const double x = c.solution[static_cast<size_t>(j)];
        EXPECT_GE(x, bounds.columnLower[static_cast<size_t>(j)]) << "column " << j;
        EXPECT_LE(x, bounds.columnUpper[static_cast<size_t>(j)]) << "column " << j;
        for (const int r : orvanta_solver::RowsOf(problem, j)) load[static_cast<size_t>(r)] += x;
    }
    for (size_t i = 0; i < load.size(); ++i)
        EXPECT_GE(load[i], bounds.rowLower[i]) << "row " << i;
    EXPECT_TRUE(BoundsForTarget(problem, c.prices.data(), c.wholeBound).possible);
    EXPECT_FALSE(BoundsForTarget(problem, c.prices.data(), c.wholeBound + 1).possible);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactPriceBounds, ::testing::ValuesIn(kExactCases),
                         CaseName<ExactCase>);

}  // namespace
