// OVFloatSolution and OVIntSolution: sizing, values, objective, rounding, copies and text output.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

template <typename Vector, typename T>
void Fill(Vector& vector, const std::vector<T>& values) {
    vector.SetNbOfValues(static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) vector.SetValue(static_cast<int>(i), values[i]);
}

template <typename Vector>
std::string Text(Vector& vector) {
    std::stringstream stream;
    vector.WriteOutput(stream);
    return stream.str();
}

}  // namespace

TEST(SolutionVector, NewVectorsAreEmpty) {
    OVFloatSolution f;
    EXPECT_EQ(f.m_pValues, nullptr);
    EXPECT_EQ(f.m_nNbOfValues, 0);
    EXPECT_EQ(f.m_dObjective, 0.0);
    OVIntSolution n;
    EXPECT_EQ(n.m_pValues, nullptr);
    EXPECT_EQ(n.m_nNbOfValues, 0);
    EXPECT_EQ(n.m_nObjective, 0);
    EXPECT_EQ(n.m_nStatus, 0);
}

TEST(SolutionVector, SizingClearsAndZeroCountKeepsStorage) {
    OVIntSolution n;
    n.m_nObjective = 5;
    n.SetNbOfValues(4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(n.m_pValues[i], 0);
    n.SetValue(3, 9);
    int* before = n.m_pValues;
    n.SetNbOfValues(4);  // new storage on every count other than 0, cleared
    EXPECT_EQ(n.m_pValues[3], 0);
    (void)before;
    n.SetNbOfValues(0);
    EXPECT_EQ(n.m_nNbOfValues, 0);
    EXPECT_NE(n.m_pValues, nullptr);  // counted out, still allocated
    EXPECT_EQ(n.m_nObjective, 5);
    n.SetNbOfValues(-3);  // ignored
    EXPECT_EQ(n.m_nNbOfValues, 0);

    OVFloatSolution f;
    f.SetNbOfValues(3);
    f.SetValue(1, 2.5);
    f.SetNbOfValues(4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.m_pValues[i], 0.0);
    f.SetNbOfValues(-1);
    EXPECT_EQ(f.m_nNbOfValues, 4);
}

TEST(SolutionVector, IncreaseValueAddsWithoutTouchingObjective) {
    OVIntSolution n;
    n.SetNbOfValues(3);
    n.IncreaseValue(1, 2);
    n.IncreaseValue(1, 2);
    EXPECT_EQ(n.m_pValues[1], 4);
    EXPECT_EQ(n.m_nObjective, 0);
    // Saturates at the int range instead of overflowing.
    n.SetValue(0, kIntMax - 1);
    n.IncreaseValue(0, 5);
    EXPECT_EQ(n.m_pValues[0], kIntMax);
    n.SetValue(2, kIntMin + 1);
    n.IncreaseValue(2, -5);
    EXPECT_EQ(n.m_pValues[2], kIntMin);

    OVFloatSolution f;
    f.SetNbOfValues(2);
    f.IncreaseValue(0, 0.5);
    f.IncreaseValue(0, 0.25);
    EXPECT_EQ(f.m_pValues[0], 0.75);
    EXPECT_EQ(f.m_dObjective, 0.0);
}

// Indices outside the count are ignored (never a write outside the storage), also in a counted-out
// vector whose storage still exists.
TEST(SolutionVector, OutsideIndicesAreIgnored) {
    OVIntSolution n;
    n.SetValue(0, 1);
    n.IncreaseValue(0, 1);
    n.SetNbOfValues(2);
    for (int index : {-1, 2, kIntMax}) {
        n.SetValue(index, 7);
        n.IncreaseValue(index, 7);
    }
    n.SetNbOfValues(0);
    n.SetValue(0, 7);
    n.SetNbOfValues(2);
    n.CalcObjectiveFunction();
    EXPECT_EQ(n.m_nObjective, 0);

    OVFloatSolution f;
    f.SetNbOfValues(1);
    f.SetValue(1, 7.0);
    f.IncreaseValue(-1, 7.0);
    f.CalcObjectiveFunction();
    EXPECT_EQ(f.m_dObjective, 0.0);
}

TEST(SolutionVector, IntObjectiveIsTheSaturatedSum) {
    struct Case {
        std::vector<int> values;
        int objective;
    };
    const Case cases[] = {
        {{1, 0, 2}, 3},
        {{-3}, -3},
        {{-1}, -1},
        {{}, 0},
        {{kIntMax, kIntMax}, kIntMax},
        {{kIntMin, -1}, kIntMin},
        {{kIntMax, 1, -2}, kIntMax - 1},  // only the final sum is saturated
    };
    for (const Case& c : cases) {
        OVIntSolution n;
        Fill(n, c.values);
        n.CalcObjectiveFunction();
        EXPECT_EQ(n.m_nObjective, c.objective) << ::testing::PrintToString(c.values);
    }
}

TEST(SolutionVector, FloatObjectiveIsTheSum) {
    OVFloatSolution f;
    Fill(f, std::vector<double>{0.5, 0.25});
    f.CalcObjectiveFunction();
    EXPECT_EQ(f.m_dObjective, 0.75);
    f.SetNbOfValues(0);
    f.CalcObjectiveFunction();
    EXPECT_EQ(f.m_dObjective, 0.0);
}

TEST(SolutionVector, RoundingTakesTheClampedFloor) {
    OVFloatSolution source;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Fill(source, std::vector<double>{0.999, 1.0, 2.7, -0.5, nan, 3e9, -3e9, inf, -inf});
    OVIntSolution n;
    n.m_nStatus = 1;
    n.CreateByRoundFloatSolution(source);
    const std::vector<int> expected{0, 1, 2, -1, 0, kIntMax, kIntMin, kIntMax, kIntMin};
    ASSERT_EQ(n.m_nNbOfValues, static_cast<int>(expected.size()));
    EXPECT_EQ(std::vector<int>(n.m_pValues, n.m_pValues + n.m_nNbOfValues), expected);
    EXPECT_EQ(n.m_nStatus, 1);  // not changed by rounding

    Fill(source, std::vector<double>{0.999, 1.0, 2.7, -0.5});
    n.CreateByRoundFloatSolution(source);
    EXPECT_EQ(std::vector<int>(n.m_pValues, n.m_pValues + 4), (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(n.m_nObjective, 2);
}

TEST(SolutionVector, RoundingAnEmptySourceChangesNothing) {
    OVIntSolution n;
    Fill(n, std::vector<int>{5, 6});
    n.CalcObjectiveFunction();
    n.m_nStatus = 2;
    int* storage = n.m_pValues;
    OVFloatSolution empty;
    n.CreateByRoundFloatSolution(empty);
    EXPECT_EQ(n.m_pValues, storage);
    EXPECT_EQ(n.m_nNbOfValues, 2);
    EXPECT_EQ(n.m_pValues[0], 5);
    EXPECT_EQ(n.m_pValues[1], 6);
    EXPECT_EQ(n.m_nObjective, 11);
    EXPECT_EQ(n.m_nStatus, 2);
}

TEST(SolutionVector, AssignmentAndCopyAreIndependent) {
    OVIntSolution a;
    Fill(a, std::vector<int>{1, 2});
    a.CalcObjectiveFunction();
    a.m_nStatus = 1;
    OVIntSolution b;
    b = a;
    EXPECT_EQ(b.m_nNbOfValues, 2);
    EXPECT_EQ(b.m_nObjective, 3);
    EXPECT_EQ(b.m_nStatus, 1);
    b.SetValue(0, 9);
    EXPECT_EQ(a.m_pValues[0], 1);
    OVIntSolution c(a);
    c.SetValue(1, 9);
    EXPECT_EQ(a.m_pValues[1], 2);

    int* storage = a.m_pValues;
    OVIntSolution& self = a;
    a = self;
    EXPECT_EQ(a.m_pValues, storage);
    EXPECT_EQ(a.m_nObjective, 3);

    OVIntSolution empty;
    a = empty;
    EXPECT_EQ(a.m_pValues, nullptr);
    EXPECT_EQ(a.m_nNbOfValues, 0);
    EXPECT_EQ(a.m_nStatus, 0);

    OVFloatSolution f;
    Fill(f, std::vector<double>{0.5});
    f.CalcObjectiveFunction();
    OVFloatSolution g(f);
    g.SetValue(0, 1.5);
    EXPECT_EQ(f.m_pValues[0], 0.5);
    OVFloatSolution counted;
    counted.SetNbOfValues(3);
    counted.SetNbOfValues(0);
    g = counted;  // a counted-out source copies as an empty vector without storage
    EXPECT_EQ(g.m_pValues, nullptr);
    EXPECT_EQ(g.m_nNbOfValues, 0);
}

TEST(SolutionVector, RemoveAllResetsEverything) {
    OVIntSolution n;
    Fill(n, std::vector<int>{4});
    n.CalcObjectiveFunction();
    n.m_nStatus = 1;
    n.RemoveAll();
    EXPECT_EQ(n.m_pValues, nullptr);
    EXPECT_EQ(n.m_nNbOfValues, 0);
    EXPECT_EQ(n.m_nObjective, 0);
    EXPECT_EQ(n.m_nStatus, 0);
    n.RemoveAll();

    OVFloatSolution f;
    Fill(f, std::vector<double>{4.5});
    f.CalcObjectiveFunction();
    f.RemoveAll();
    EXPECT_EQ(f.m_pValues, nullptr);
    EXPECT_EQ(f.m_dObjective, 0.0);
}

TEST(SolutionVector, TextOutput) {
    OVIntSolution n;
    Fill(n, std::vector<int>{1, 0, 2});
    n.CalcObjectiveFunction();
    EXPECT_EQ(Text(n), "Values: 1 0 2\n\nObjective: 3\n");

    OVFloatSolution f;
    Fill(f, std::vector<double>{0.5, 1.0, 0.0});
    f.CalcObjectiveFunction();
    EXPECT_EQ(Text(f), "Values: 0.5 1 0\n\nObjective: 1.5\n");

    OVFloatSolution emptyFloat;
    EXPECT_EQ(Text(emptyFloat), "Values:\n\nObjective: 0\n");
    OVIntSolution emptyInt;
    EXPECT_EQ(Text(emptyInt), "Values:\n\nObjective: 0\n");

    // The stream's own formatting applies.
    std::stringstream fixed;
    fixed.setf(std::ios::fixed);
    fixed.precision(2);
    f.WriteOutput(fixed);
    EXPECT_EQ(fixed.str(), "Values: 0.50 1.00 0.00\n\nObjective: 1.50\n");
}

// Each line end flushes: a stream whose buffer counts syncs sees one flush per line.
TEST(SolutionVector, EveryLineEndFlushes) {
    struct CountingBuffer : std::stringbuf {
        int syncs = 0;
        int sync() override {
            ++syncs;
            return std::stringbuf::sync();
        }
    };
    CountingBuffer buffer;
    std::iostream stream(&buffer);
    OVIntSolution n;
    Fill(n, std::vector<int>{1});
    n.WriteOutput(stream);
    EXPECT_EQ(buffer.syncs, 3);
    EXPECT_EQ(buffer.str(), "Values: 1\n\nObjective: 0\n");
}
