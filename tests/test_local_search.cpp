// The local search on whole solutions of the packing problem: every solution it hands back keeps
// every row and bound, is never worse than where it started, and depends on the seed alone; its
// move (one unit out of a column, one into each of two others) finds what a greedy fill cannot,
// and on small problems the search reaches the optimum that enumeration finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "LocalSearch.h"
#include "PackingProblems.h"
#include "orvanta/OVSolve.h"

namespace {

using orvanta_solver::ImproveLocally;
using orvanta_solver::PackingProblem;
using orvanta_solver::SolveWatch;

const orvanta_solver::SearchSettings kSettings;

// Every column in two to four random rows; right parts 1..3; bounds 1, 2 or the int range.
PackingProblem RandomProblem(std::mt19937& random, int rows, int columns) {
    std::vector<std::vector<int>> cells(static_cast<size_t>(columns));
    for (std::vector<int>& column : cells) {
        const int count = 2 + static_cast<int>(random() % 3);
        while (static_cast<int>(column.size()) < count) {
            const int row = static_cast<int>(random() % static_cast<unsigned>(rows));
            if (std::find(column.begin(), column.end(), row) == column.end()) column.push_back(row);
        }
        std::sort(column.begin(), column.end());
    }
    std::vector<double> rightParts;
    for (int i = 0; i < rows; ++i) rightParts.push_back(1.0 + random() % 3);
    PackingProblem problem = ByColumns(cells, rightParts, 0);
    for (double& upper : problem.columnUpper) {
        const unsigned kind = random() % 3;
        upper = kind == 0 ? 1.0 : kind == 1 ? 2.0 : 2147483647.0;
    }
    return problem;
}

double Objective(const std::vector<double>& x) {
    double sum = 0;
    for (const double v : x) sum += v;
    return sum;
}

// Whole, within the bounds, and keeping every row.
bool Keeps(const PackingProblem& problem, const std::vector<double>& x) {
    if (x.size() != static_cast<size_t>(problem.columns)) return false;
    std::vector<double> load(static_cast<size_t>(problem.rows), 0.0);
    for (int j = 0; j < problem.columns; ++j) {
        const double v = x[static_cast<size_t>(j)];
        if (v != std::floor(v) || v < 0 || v > problem.columnUpper[static_cast<size_t>(j)])
            return false;
        for (int k = problem.columnStarts[static_cast<size_t>(j)];
             k < problem.columnStarts[static_cast<size_t>(j) + 1]; ++k)
            load[static_cast<size_t>(problem.rowIndices[static_cast<size_t>(k)])] += v;
    }
    for (int i = 0; i < problem.rows; ++i)
        if (load[static_cast<size_t>(i)] > problem.rowUpper[static_cast<size_t>(i)]) return false;
    return true;
}

// The optimum by enumeration: each column from 0 to the least right part of its rows.
double Optimum(const PackingProblem& problem) {
    std::vector<double> most(static_cast<size_t>(problem.columns));
    for (int j = 0; j < problem.columns; ++j) {
        double cap = problem.columnUpper[static_cast<size_t>(j)];
        for (int k = problem.columnStarts[static_cast<size_t>(j)];
             k < problem.columnStarts[static_cast<size_t>(j) + 1]; ++k)
            cap = std::min(cap, problem.rowUpper[static_cast<size_t>(
                                    problem.rowIndices[static_cast<size_t>(k)])]);
        most[static_cast<size_t>(j)] = cap;
    }
    std::vector<double> x(most.size(), 0.0);
    double best = 0;
    for (;;) {
        if (Keeps(problem, x)) best = std::max(best, Objective(x));
        size_t j = 0;
        while (j < x.size() && x[j] == most[j]) x[j++] = 0;
        if (j == x.size()) return best;
        x[j] += 1;
    }
}

TEST(LocalSearch, TradesOneUnitForTwoWhereNoColumnCanRise) {
    // Column 0 fills both rows; columns 1 and 2 each need one of them. From x = (1, 0, 0) no
    // column can rise, and the optimum (0, 1, 1) takes the move. In the other two, columns 1 and
    // 2 share a third row too: with a right part of 2 it holds both, with 1 only one of them, so
    // the start is optimal.
    struct Case {
        std::vector<std::vector<int>> columns;
        std::vector<double> rightParts;
        std::vector<double> start;
        double optimum;
    };
    const Case cases[] = {
        {{{0, 1}, {0}, {1}}, {1, 1}, {1, 0, 0}, 2},
        {{{0, 1}, {0, 2}, {1, 2}}, {1, 1, 2}, {1, 0, 0}, 2},
        {{{0, 1}, {0, 2}, {1, 2}}, {1, 1, 1}, {1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        const PackingProblem problem = ByColumns(c.columns, c.rightParts, 2147483647.0);
        SolveWatch watch{OVSolveOptions()};
        const std::vector<double> x = ImproveLocally(problem, c.start, 1, 1000, watch, kSettings);
        EXPECT_TRUE(Keeps(problem, x));
        EXPECT_EQ(Objective(x), c.optimum);
    }
}

TEST(LocalSearch, KeepsEveryRowNeverLosesAndRepeatsOnRandomProblems) {
    std::mt19937 random(20261224);
    int optimal = 0;
    const int problems = 40;
    for (int n = 0; n < problems; ++n) {
        const PackingProblem problem = RandomProblem(random, 6, 7);
        const std::vector<double> zero(static_cast<size_t>(problem.columns), 0.0);
        SolveWatch watch{OVSolveOptions()};
        const std::vector<double> x = ImproveLocally(problem, zero, 7, 100000, watch, kSettings);
        ASSERT_TRUE(Keeps(problem, x)) << "problem " << n;
        EXPECT_EQ(ImproveLocally(problem, zero, 7, 100000, watch, kSettings), x) << "problem " << n;
        // From its own result it can only stay or climb.
        const std::vector<double> again = ImproveLocally(problem, x, 8, 100000, watch, kSettings);
        ASSERT_TRUE(Keeps(problem, again));
        EXPECT_GE(Objective(again), Objective(x));
        const double optimum = Optimum(problem);
        EXPECT_LE(Objective(x), optimum);
        if (Objective(x) == optimum) ++optimal;
    }
    // Small problems hold few local optima: the perturbations lead out of nearly all of them.
    EXPECT_GE(optimal, problems * 9 / 10);
}

TEST(LocalSearch, StopsWhenTheSolveIsStopped) {
    std::mt19937 random(7);
    const PackingProblem problem = RandomProblem(random, 40, 60);
    const std::vector<double> zero(static_cast<size_t>(problem.columns), 0.0);
    SolveWatch watch{OVSolveOptions()};
    watch.Stop(orvanta_solver::StopReason::kCallback);
    // This effort would take hours: the stop ends the search at its first look.
    const std::vector<double> x = ImproveLocally(problem, zero, 1, 1000000000000000, watch, kSettings);
    EXPECT_TRUE(Keeps(problem, x));
    EXPECT_GT(Objective(x), 0);
}

TEST(LocalSearch, EffortBoundsTheMovesOfHugeRightParts) {
    // Each move from (2e9, 0, 0) gains one unit, so the optimum (0, 2e9, 2e9) lies two billion
    // moves away: the effort ends the search long before, with a better solution.
    const PackingProblem problem = ByColumns({{0, 1}, {0}, {1}}, {2e9, 2e9}, 2147483647.0);
    SolveWatch watch{OVSolveOptions()};
    const std::vector<double> x = ImproveLocally(problem, {2e9, 0, 0}, 1, 1000000, watch, kSettings);
    EXPECT_TRUE(Keeps(problem, x));
    EXPECT_GT(Objective(x), 2e9);
}

}  // namespace
