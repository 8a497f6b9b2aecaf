// The integer search behind CalcIntSolution: its shortcut from the LP relaxation (an incumbent
// that reaches the floor of the LP optimum is returned as proven optimal without a search), the
// search that runs when the incumbent falls short, and the same values on every run, on one
// thread and on several.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "Engines.h"
#include "Instances.h"
#include "PackingProblem.h"
#include "SearchSettings.h"
#include "SolveWatch.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"

namespace {

struct Solved {
    std::vector<int> values;
    int objective = 0;
    int status = 0;
    std::string output;
};

Solved Solve(OVMathModel& model) {
    OVIntSolution solution;
    CaptureOutput capture;
    Orvanta().CalcIntSolution(model, solution);
    capture.Finish();
    return {std::vector<int>(solution.m_pValues, solution.m_pValues + solution.m_nNbOfValues),
            solution.m_nObjective, solution.m_nStatus, capture.Stdout() + capture.Stderr()};
}

// Columns of the model by their rows: column j holds a 1 in every row of columns[j].
void FillByColumns(OVMathModel& model, int rows, const std::vector<std::vector<int>>& columns,
                   const std::vector<int>& rightParts) {
    model.SetNbOfRows(rows);
    model.SetNbOfColumns(static_cast<int>(columns.size()));
    for (int i = 0; i < rows; ++i) model.SetRightPartValue(i, rightParts[static_cast<size_t>(i)]);
    for (size_t j = 0; j < columns.size(); ++j)
        for (int i : columns[j]) model.SetMatrixValue(i, static_cast<int>(j), 1);
}

bool Feasible(OVMathModel& model, const std::vector<int>& values) {
    for (int i = 0; i < model.GetNbOfRows(); ++i) {
        long long load = 0;
        for (int j = 0; j < model.GetNbOfColumns(); ++j)
            load += static_cast<long long>(model.GetMatrixValue(i, j)) *
                    values[static_cast<size_t>(j)];
        if (load > model.GetRightPartValue(i)) return false;
    }
    for (int v : values)
        if (v < 0) return false;
    return true;
}

// An odd cycle of three columns, each pair sharing a row of right part b: the LP optimum puts b/2
// on every column, 1.5 b in all. For odd b its floors leave one unit of room in every row, and the
// fill raises the first column: b/2 + 1/2, b/2 - 1/2, b/2 - 1/2, which is floor(1.5 b) and hence
// optimal. Any other optimum (a permutation) would show that the search ran instead.
void FillOddCycle(OVMathModel& model, int b) {
    FillByColumns(model, 3, {{0, 2}, {0, 1}, {1, 2}}, {b, b, b});
}

// Blocks of four columns with a row for each pair of them (right part 1): the LP optimum is 2 per
// block (all 1/2), the integer optimum 1 per block, so no incumbent reaches floor(LP) and the
// search must prove the optimum. Every choice of one column per block is optimal.
void FillPairBlocks(OVMathModel& model, int blocks) {
    std::vector<std::vector<int>> columns(static_cast<size_t>(4 * blocks));
    int row = 0;
    for (int b = 0; b < blocks; ++b)
        for (int p = 0; p < 4; ++p)
            for (int q = p + 1; q < 4; ++q, ++row) {
                columns[static_cast<size_t>(4 * b + p)].push_back(row);
                columns[static_cast<size_t>(4 * b + q)].push_back(row);
            }
    FillByColumns(model, row, columns, std::vector<int>(static_cast<size_t>(row), 1));
}

// A sensor-network lifetime problem in small: rows are sensors with batteries 1..5, columns are
// covers of all targets picked greedily at random, so columns overlap in many ways and many
// solutions share the optimum.
void FillCovers(OVMathModel& model, int sensors, int covers, unsigned seed) {
    constexpr int kTargets = 6;
    std::mt19937 random(seed);
    std::bernoulli_distribution sees(0.15);
    std::uniform_int_distribution<int> battery(1, 5);
    std::vector<std::vector<int>> seenBy(kTargets);
    for (int s = 0; s < sensors; ++s)
        for (int t = 0; t < kTargets; ++t)
            if (sees(random)) seenBy[static_cast<size_t>(t)].push_back(s);
    std::vector<std::vector<int>> columns;
    for (int c = 0; c < covers; ++c) {
        std::vector<int> cover;
        for (const std::vector<int>& watchers : seenBy) {
            if (watchers.empty()) continue;
            std::uniform_int_distribution<size_t> pick(0, watchers.size() - 1);
            const int sensor = watchers[pick(random)];
            bool already = false;
            for (int s : cover) already = already || s == sensor;
            if (!already) cover.push_back(sensor);
        }
        columns.push_back(cover);
    }
    std::vector<int> batteries;
    for (int s = 0; s < sensors; ++s) batteries.push_back(battery(random));
    FillByColumns(model, sensors, columns, batteries);
}

}  // namespace

// The shortcut must return the incumbent it built, as proven optimal, and only when the incumbent
// reaches the floor of the LP optimum: odd right parts, from 3 to one that makes the objective
// large enough for a tolerance in the bound test to matter. (At 1 the three rows are one clique,
// whose LP is whole already: test_cliques.cpp.)
TEST(IntegerSearchIncumbent, OneAtTheFloorOfTheLpOptimumIsReturnedAsOptimal) {
    for (int b : {3, 101, 1000001}) {
        SCOPED_TRACE(b);
        OVMathModel model;
        FillOddCycle(model, b);
        const Solved solved = Solve(model);
        EXPECT_EQ(solved.output, "");
        EXPECT_EQ(solved.status, 1);
        EXPECT_EQ(solved.objective, (3 * b) / 2);
        EXPECT_EQ(solved.values, (std::vector<int>{b / 2 + 1, b / 2, b / 2}));
    }
}

// Guards against the shortcut claiming an optimum that the bound does not prove, and against the
// search losing the optimum or its proof when it starts from the incumbent: the incumbent (one per
// block) falls short of floor(LP) (two per block), yet it is the optimum.
TEST(IntegerSearchIncumbent, ShortOfTheFloorTheSearchProvesTheOptimum) {
    OVMathModel model;
    FillPairBlocks(model, 5);
    const Solved solved = Solve(model);
    EXPECT_EQ(solved.output, "");
    EXPECT_EQ(solved.status, 1);
    EXPECT_EQ(solved.objective, 5);
    EXPECT_TRUE(Feasible(model, solved.values));
}

// Experiments are repeated and compared: a model with many optimal solutions must give the same
// one on every solve, whatever the search did on the way. Both models go past the shortcut into
// the search (the covers through a dozen nodes of its tree).
TEST(IntegerSearchDeterminism, TheSameModelGivesTheSameValues) {
    OVMathModel blocks;
    FillPairBlocks(blocks, 12);
    OVMathModel covers;
    FillCovers(covers, 150, 200, 3);
    for (OVMathModel* model : {&blocks, &covers}) {
        const Solved first = Solve(*model);
        const Solved second = Solve(*model);
        EXPECT_EQ(first.output, "");
        EXPECT_EQ(first.status, 1);
        EXPECT_TRUE(Feasible(*model, first.values));
        EXPECT_EQ(second.values, first.values);
        EXPECT_EQ(second.status, first.status);
    }
}

// The search at the bound runs on CBC's threads and the round's other searches beside it: a node
// budget that the clock cut short, a batch of CBC's threads taken in the order they ended or a
// result merged in the order the searches ended would change the values, bound, status or nodes
// from one solve to the next. Small node budgets take this model through several rounds within a
// few seconds: the short search and a first round count at most 6 budgets of nodes.
TEST(IntegerSearchDeterminism, FourThreadsGiveTheSameSolveTwice) {
    constexpr int kSensors = 300;
    constexpr int kSeed = 2;
    constexpr long long kBudget = 10;
    OVMathModel model;
    bench::MakeSensorNetwork(model, kSensors, kSensors, kSeed);
    const orvanta_solver::PackingProblem problem = orvanta_solver::BuildPackingProblem(model);
    orvanta_solver::SearchSettings settings;
    settings.leastBudget = kBudget;
    settings.mostBudget = kBudget;
    settings.neighbourhoodNodes = kBudget;
    settings.rootPhaseCells = 0;  // the root phase would settle it before the rounds
    OVSolveOptions options;
    options.m_nThreads = 4;
    std::vector<orvanta_solver::EngineResult> results;
    for (int run = 0; run < 2; ++run) {
        orvanta_solver::SolveWatch watch(options);
        CaptureOutput capture;
        results.push_back(orvanta_solver::SolveInteger(problem, watch, settings));
        capture.Finish();
        EXPECT_EQ(capture.Stdout() + capture.Stderr(), "");
    }
    EXPECT_EQ(results[0].status, orvanta_solver::SolveStatus::kOptimal);
    EXPECT_GT(results[0].nodes, 6 * kBudget);
    EXPECT_EQ(results[1].status, results[0].status);
    EXPECT_EQ(results[1].bound, results[0].bound);
    EXPECT_EQ(results[1].nodes, results[0].nodes);
    EXPECT_EQ(results[1].values, results[0].values);
}
