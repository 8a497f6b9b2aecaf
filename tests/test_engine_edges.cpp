// The engine's edge cases, through the facade: models without rows, without columns or with empty
// columns only, rows of right part 0, the all-ones model at the size limit, a model solved twice and
// a model emptied by RemoveAll. Each case says what both variants must deliver: the values and the
// objective, or the one failure line with the vector left as it was.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <type_traits>
#include <ostream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "CaseNames.h"
#include "TestModels.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"

namespace {

using test_models::FillAllOnes;

constexpr int kIntMax = INT_MAX;

// What a solve must end with: either a failure line (and the vector untouched), or values.
struct Expected {
    std::string message;     // the whole standard error text; empty for a solve that delivers
    std::vector<double> values;  // every value, in column order (when message is empty)
    double objective = 0;
};

Expected Fails(const std::string& line) { return {line + "\n", {}, 0}; }
Expected Delivers(std::vector<double> values, double objective) { return {"", std::move(values), objective}; }
Expected Repeated(int count, double value, double objective) {
    return Delivers(std::vector<double>(static_cast<size_t>(count), value), objective);
}

struct EdgeCase {
    const char* name;
    std::function<void(OVMathModel&)> build;
    Expected continuous;
    Expected integer;
};

const char kNoColumns[] = "Concert exception caught: packing problem: the model has no columns";
const char kColumn0Unbounded[] =
    "Concert exception caught: continuous packing problem unbounded: column 0 has no 1 in any row";

const EdgeCase kCases[] = {
    // Without rows nothing bounds a column: the continuous problem is unbounded, the integer one
    // stops every column at its own bound, and the objective saturates instead of overflowing.
    {"no rows", [](OVMathModel& m) { m.SetNbOfColumns(4); },
     Fails(kColumn0Unbounded), Repeated(4, kIntMax, kIntMax)},
    // Rows but no variables: refused by the solver layer before any engine sees it.
    {"no columns", [](OVMathModel& m) { m.SetNbOfRows(3); }, Fails(kNoColumns), Fails(kNoColumns)},
    // Rows whose cells are all 0 bound nothing: the same as no rows.
    {"every column empty",
     [](OVMathModel& m) {
         m.SetNbOfRows(3);
         m.SetNbOfColumns(5);
         for (int i = 0; i < 3; ++i) m.SetRightPartValue(i, 4);
     },
     Fails(kColumn0Unbounded), Repeated(5, kIntMax, kIntMax)},
    // Every row of right part 0 (never set): every column with a 1 is forced to exactly 0 (left to
    // the engine as rows, the continuous values came back as 1e-12).
    {"right parts 0 only",
     [](OVMathModel& m) {
         m.SetNbOfRows(3);
         m.SetNbOfColumns(4);
         const int ones[][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 3}, {2, 0}};
         for (const auto& cell : ones) m.SetMatrixValue(cell[0], cell[1], 1);
     },
     Repeated(4, 0, 0), Repeated(4, 0, 0)},
    // A model emptied by RemoveAll has no columns left.
    {"after RemoveAll",
     [](OVMathModel& m) {
         m.SetTestData();
         m.RemoveAll();
     },
     Fails(kNoColumns), Fails(kNoColumns)},
    // ... and one sized again after RemoveAll solves like a new one.
    {"sized again after RemoveAll",
     [](OVMathModel& m) {
         m.SetTestData();
         m.RemoveAll();
         m.SetNbOfRows(2);
         m.SetNbOfColumns(2);
         m.SetMatrixValue(0, 0, 1);
         m.SetMatrixValue(1, 1, 1);
         m.SetRightPartValue(0, 3);
         m.SetRightPartValue(1, 4);
     },
     Delivers({3, 4}, 7), Delivers({3, 4}, 7)},
};

// The vector's values before a solve: a failing solve must leave exactly these.
constexpr double kBefore[] = {0.5, 8.0};

template <typename Vector>
void Prefill(Vector& vector) {
    vector.SetNbOfValues(2);
    for (int i = 0; i < 2; ++i) vector.SetValue(i, static_cast<std::remove_pointer_t<decltype(vector.m_pValues)>>(kBefore[i]));
    vector.CalcObjectiveFunction();
}

std::vector<double> Values(const OVFloatSolution& v) { return {v.m_pValues, v.m_pValues + v.m_nNbOfValues}; }
std::vector<double> Values(const OVIntSolution& v) { return {v.m_pValues, v.m_pValues + v.m_nNbOfValues}; }
double Objective(const OVFloatSolution& v) { return v.m_dObjective; }
double Objective(const OVIntSolution& v) { return v.m_nObjective; }

// Solves the model into a prefilled vector and checks what it holds afterwards, the integer
// status included: 1 wherever the engine delivers (each optimum here is proven), left as it was
// where the solve is refused before the engine runs.
template <typename Vector>
void Check(OVMathModel& model, int (Orvanta::*calc)(OVMathModel&, Vector&), const Expected& expected) {
    Vector vector;
    Prefill(vector);
    constexpr bool kInteger = std::is_same<Vector, OVIntSolution>::value;
    if constexpr (kInteger) vector.m_nStatus = 2;
    const std::vector<double> before = Values(vector);
    const double objectiveBefore = Objective(vector);

    CaptureOutput capture;
    Orvanta facade;
    EXPECT_EQ((facade.*calc)(model, vector), 0);
    EXPECT_EQ(capture.Stdout(), "");
    EXPECT_EQ(capture.Stderr(), expected.message);
    if (expected.message.empty()) {
        EXPECT_EQ(Values(vector), expected.values);
        EXPECT_EQ(Objective(vector), expected.objective);
    } else {
        EXPECT_EQ(Values(vector), before);
        EXPECT_EQ(Objective(vector), objectiveBefore);
    }
    if constexpr (kInteger) {
        EXPECT_EQ(vector.m_nStatus, expected.message.empty() ? 1 : 2);
    }
}

// The all-ones model of the given size in one variant: the optimum 1, every value in [0, 1], the
// integer one proven.
template <typename Vector>
void CheckAllOnes(int size, int (Orvanta::*calc)(OVMathModel&, Vector&)) {
    OVMathModel model;
    FillAllOnes(model, size);
    Vector vector;
    CaptureOutput capture;
    EXPECT_EQ((Orvanta().*calc)(model, vector), 0);
    EXPECT_EQ(capture.Stdout() + capture.Stderr(), "");
    ASSERT_EQ(vector.m_nNbOfValues, size);
    EXPECT_NEAR(Objective(vector), 1.0, 1e-9);
    for (int j = 0; j < size; ++j)
        ASSERT_TRUE(vector.m_pValues[j] >= 0 && vector.m_pValues[j] <= 1 + 1e-9) << j;
    if constexpr (std::is_same<Vector, OVIntSolution>::value) {
        EXPECT_EQ(vector.m_nStatus, 1);
    }
}

// GoogleTest names a failing case by this instead of the case's raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class EngineEdges : public ::testing::TestWithParam<EdgeCase> {};

}  // namespace

TEST_P(EngineEdges, BothVariants) {
    const EdgeCase& c = GetParam();
    OVMathModel model;
    c.build(model);
    Check<OVFloatSolution>(model, &Orvanta::CalcFloatSolution, c.continuous);
    Check<OVIntSolution>(model, &Orvanta::CalcIntSolution, c.integer);
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineEdges, ::testing::ValuesIn(kCases), CaseName<EdgeCase>);

// A solve must depend on the model alone: the same model solved twice in a row, into the same
// vector and into a fresh one, gives the same values (an engine that kept state between calls, or
// a vector whose old values leaked into the new ones, would differ).
TEST(EngineEdges, SameModelTwiceGivesTheSameValues) {
    OVMathModel model;
    model.SetTestData();
    Orvanta facade;
    OVFloatSolution floats;
    OVIntSolution ints;
    facade.CalcFloatSolution(model, floats);
    facade.CalcIntSolution(model, ints);
    const std::vector<double> firstFloats = Values(floats);
    const std::vector<double> firstInts = Values(ints);
    ASSERT_EQ(firstFloats.size(), 1000u);
    ASSERT_EQ(firstInts.size(), 1000u);

    facade.CalcFloatSolution(model, floats);
    facade.CalcIntSolution(model, ints);
    EXPECT_EQ(Values(floats), firstFloats);
    EXPECT_EQ(Values(ints), firstInts);

    OVFloatSolution freshFloats;
    OVIntSolution freshInts;
    Orvanta().CalcFloatSolution(model, freshFloats);
    Orvanta().CalcIntSolution(model, freshInts);
    EXPECT_EQ(Values(freshFloats), firstFloats);
    EXPECT_EQ(Values(freshInts), firstInts);
}

// The model at the size limit, every cell 1, every right part 1: all columns share every row, so
// the optimum is 1. It guards the build of 25,000,000 ones (no int overflow in the counts and
// offsets, no per-cell engine call) and the engine's handling of 5000 identical rows. The integer
// variant of the same model takes CBC over a minute, so it runs in bench/bench_edges.cpp; here it
// runs at 500 x 500.
TEST(EngineEdgesSizeLimit, AllOnesContinuousAtTheLimit) {
    CheckAllOnes<OVFloatSolution>(5000, &Orvanta::CalcFloatSolution);
}

TEST(EngineEdgesSizeLimit, AllOnesInteger) {
    CheckAllOnes<OVIntSolution>(500, &Orvanta::CalcIntSolution);
}
