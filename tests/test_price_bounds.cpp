// What row prices prove about the integer packing problem, checked against every solution of small
// random problems: the dual bound is never below an objective, and no solution of at least the
// target breaks a bound that BoundsForTarget derives for that target. A wrong bound here would
// let the integer search call a worse solution optimal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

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

}  // namespace
