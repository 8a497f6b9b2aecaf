// The solving facade on small models with known optima, its failure line, its silence and its use
// from several threads.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "CaptureOutput.h"
#include "CaseNames.h"
#include "ConcurrentSolves.h"
#include "TestModels.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"

namespace {

using test_models::Fill;
using test_models::FillRandom;

// Each solve runs under a capture, so that every test also checks that the engine says nothing.
struct FloatRun {
    int returned;
    std::string out, err;
};
template <typename Vector>
FloatRun Solve(OVMathModel& model, Vector& solution,
               int (Orvanta::*calc)(OVMathModel&, Vector&)) {
    CaptureOutput capture;
    const int returned = (Orvanta().*calc)(model, solution);
    return {returned, capture.Stdout(), capture.Stderr()};
}
FloatRun SolveFloat(OVMathModel& model, OVFloatSolution& solution) {
    return Solve(model, solution, &Orvanta::CalcFloatSolution);
}
FloatRun SolveInt(OVMathModel& model, OVIntSolution& solution) {
    return Solve(model, solution, &Orvanta::CalcIntSolution);
}

struct SmallCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<int> rightParts;
    std::vector<double> floatValues;  // the unique continuous optimum
    std::vector<int> intValues;       // an integer optimum (checked by objective and feasibility)
};

const SmallCase kSmallCases[] = {
    // An odd cycle: three rows, each with two of three columns. The LP optimum 1.5 (all 0.5) is not
    // integral; an integer solve that kept LP values or truncated them would give 1.5 or 0.
    {"odd cycle", {"110", "011", "101"}, {1, 1, 1}, {0.5, 0.5, 0.5}, {1, 0, 0}},
    // A row whose right part is 0 forces its columns to 0, here against a looser second row.
    {"right part 0", {"1100", "1111"}, {0, 5}, {0, 0, 2.5, 2.5}, {0, 0, 5, 0}},
    // A single row and column: the bound is the right part.
    {"single cell", {"1"}, {7}, {7}, {7}},
    // Rows with a single 1 bound their column; two of them on one column: the smaller right part.
    {"single-cell rows", {"10", "10", "01", "00"}, {5, 3, 4, 2}, {3, 4}, {3, 4}},
};

double Sum(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum;
}

// GoogleTest names a failing case by this instead of the case's raw bytes.
void PrintTo(const SmallCase& c, std::ostream* out) { *out << c.name; }

class SolverSmallModels : public ::testing::TestWithParam<SmallCase> {};

}  // namespace

// The continuous optimum is exact; the integer one is proven, feasible and of the optimal value.
TEST_P(SolverSmallModels, BothVariants) {
    const SmallCase& c = GetParam();
    OVMathModel model;
    Fill(model, c.rows, c.rightParts);
    {
        OVFloatSolution solution;
        const FloatRun run = SolveFloat(model, solution);
        EXPECT_EQ(run.returned, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        if (c.floatValues.size() == 4) {
            // The right part 0 case has many LP optima in columns 2 and 3; only their sum is fixed.
            ASSERT_EQ(solution.m_nNbOfValues, 4);
            EXPECT_EQ(solution.m_pValues[0], 0.0);
            EXPECT_EQ(solution.m_pValues[1], 0.0);
        } else {
            ASSERT_EQ(solution.m_nNbOfValues, static_cast<int>(c.floatValues.size()));
            for (int j = 0; j < solution.m_nNbOfValues; ++j)
                EXPECT_NEAR(solution.m_pValues[j], c.floatValues[static_cast<size_t>(j)], 1e-9);
        }
        EXPECT_NEAR(solution.m_dObjective, Sum(c.floatValues), 1e-9);
    }
    {
        OVIntSolution solution;
        const FloatRun run = SolveInt(model, solution);
        EXPECT_EQ(run.returned, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(solution.m_nStatus, 1);
        ASSERT_EQ(solution.m_nNbOfValues, static_cast<int>(c.intValues.size()));
        int expected = 0;
        for (int v : c.intValues) expected += v;
        EXPECT_EQ(solution.m_nObjective, expected);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            int load = 0;
            for (size_t j = 0; j < c.rows[i].size(); ++j)
                if (c.rows[i][j] == '1') load += solution.m_pValues[j];
            EXPECT_LE(load, c.rightParts[i]) << "row " << i;
        }
        for (int j = 0; j < solution.m_nNbOfValues; ++j) EXPECT_GE(solution.m_pValues[j], 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SolverSmallModels, ::testing::ValuesIn(kSmallCases),
                         CaseName<SmallCase>);

// The test model's optimum follows from its rule: rows 0 and 1 hold columns 0 and 1 with right parts
// 10 and 11, row j >= 2 bounds column j by j + 10 on its own when j mod 4 is 2 or 3, and the other
// columns of rows 0 and 1 share those rows' right parts, so x0 = x1 = 0 and 10 + 11 = 21 more.
TEST(SolverTestModel, BothVariantsReachTheOptimumOfTheRule) {
    OVMathModel model;
    model.SetTestData();
    std::int64_t expected = 21;
    for (int j = 2; j < 1000; ++j)
        if (j % 4 == 2 || j % 4 == 3) expected += j + 10;

    OVFloatSolution floats;
    const FloatRun floatRun = SolveFloat(model, floats);
    EXPECT_EQ(floatRun.out + floatRun.err, "");
    ASSERT_EQ(floats.m_nNbOfValues, 1000);
    EXPECT_NEAR(floats.m_dObjective, static_cast<double>(expected), 1e-6);

    OVIntSolution ints;
    const FloatRun intRun = SolveInt(model, ints);
    EXPECT_EQ(intRun.out + intRun.err, "");
    ASSERT_EQ(ints.m_nNbOfValues, 1000);
    EXPECT_EQ(ints.m_nObjective, expected);
    EXPECT_EQ(ints.m_nStatus, 1);

    for (int j = 0; j < 1000; ++j) {
        if (j >= 2 && j % 4 != 2 && j % 4 != 3) continue;
        const double value = j < 2 ? 0.0 : j + 10.0;
        EXPECT_NEAR(floats.m_pValues[j], value, 1e-9) << "column " << j;
        EXPECT_EQ(ints.m_pValues[j], static_cast<int>(value)) << "column " << j;
    }
}

// An empty column is unbounded in the continuous variant: the facade reports it in its one line and
// must not touch the vector. In the integer variant the column is held by its bound 2147483647, and
// the objective saturates instead of overflowing.
TEST(SolverEmptyColumn, ContinuousReportsAndKeepsTheVectorIntegerHitsTheBound) {
    OVMathModel model;
    Fill(model, {"101", "100"}, {3, 2});

    OVFloatSolution floats;
    floats.SetNbOfValues(2);
    floats.SetValue(0, 4.5);
    floats.SetValue(1, 1.25);
    floats.CalcObjectiveFunction();
    const FloatRun floatRun = SolveFloat(model, floats);
    EXPECT_EQ(floatRun.returned, 0);
    EXPECT_EQ(floatRun.out, "");
    EXPECT_EQ(floatRun.err,
              "Concert exception caught: continuous packing problem unbounded: column 1 has no 1 in "
              "any row\n");
    ASSERT_EQ(floats.m_nNbOfValues, 2);
    EXPECT_EQ(floats.m_pValues[0], 4.5);
    EXPECT_EQ(floats.m_pValues[1], 1.25);
    EXPECT_EQ(floats.m_dObjective, 5.75);

    OVIntSolution ints;
    const FloatRun intRun = SolveInt(model, ints);
    EXPECT_EQ(intRun.returned, 0);
    EXPECT_EQ(intRun.out + intRun.err, "");
    EXPECT_EQ(ints.m_nStatus, 1);
    ASSERT_EQ(ints.m_nNbOfValues, 3);
    EXPECT_EQ(ints.m_pValues[1], INT_MAX);
    EXPECT_EQ(ints.m_pValues[0] + ints.m_pValues[2], 3);
    EXPECT_EQ(ints.m_nObjective, INT_MAX);
}

// A model that was never sized has nothing to solve: both variants report it and leave the vector,
// the integer status included, as it was.
TEST(SolverEmptyModel, BothVariantsReportAndKeepTheVector) {
    OVMathModel model;
    OVFloatSolution floats;
    floats.SetNbOfValues(1);
    floats.SetValue(0, 2.0);
    const FloatRun floatRun = SolveFloat(model, floats);
    EXPECT_EQ(floatRun.returned, 0);
    EXPECT_EQ(floatRun.out, "");
    EXPECT_EQ(floatRun.err, "Concert exception caught: packing problem: the model has no columns\n");
    ASSERT_EQ(floats.m_nNbOfValues, 1);
    EXPECT_EQ(floats.m_pValues[0], 2.0);

    OVIntSolution ints;
    const FloatRun intRun = SolveInt(model, ints);
    EXPECT_EQ(intRun.returned, 0);
    EXPECT_EQ(intRun.err, "Concert exception caught: packing problem: the model has no columns\n");
    EXPECT_EQ(ints.m_nStatus, 0);
    EXPECT_EQ(ints.m_nNbOfValues, 0);
}

TEST(SolverFacade, OutAndAssignmentDoNothing) {
    Orvanta a;
    Orvanta b(a);
    EXPECT_EQ(&(a = b), &a);
    EXPECT_EQ(a.out(), 0);
}

// The engines keep process-wide state in places; calls from several threads at once must neither
// disturb each other nor print, and must give exactly what the same calls give one after another.
TEST(SolverConcurrency, ParallelSolvesEqualSequentialOnes) {
    constexpr int kThreads = 8;
    std::vector<std::vector<OVMathModel>> models(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        std::vector<OVMathModel>& mine = models[static_cast<size_t>(t)];
        mine.resize(1);
        if (t == 0)
            mine[0].SetTestData();
        else
            FillRandom(mine[0], 30 + 5 * t, 40 + 3 * t, 0.1 + 0.05 * t, static_cast<unsigned>(t));
    }
    CaptureOutput capture;
    EXPECT_EQ(concurrent_solves::MismatchesOfConcurrentSolves(models, 1), 0);
    EXPECT_EQ(capture.Stdout() + capture.Stderr(), "");
}
