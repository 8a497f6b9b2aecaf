// OVFloatSolution and OVIntSolution: sizing, values, objective, rounding, copies and text output.
// What both vectors do alike is one typed test; the int vector's saturation and rounding and the
// double vector's fractions follow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// Sizes first, because a value can only be set at an index inside the count. An empty list just
// sets the count to 0, and the objective stays as it was until the test calls
// CalcObjectiveFunction.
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

// The objective field of either vector.
int& Objective(OVIntSolution& vector) { return vector.m_nObjective; }
double& Objective(OVFloatSolution& vector) { return vector.m_dObjective; }

// The element type, double or int, taken from the pointer member so that expected vectors compare
// with like types.
template <typename Vector>
using ValueOf = std::remove_pointer_t<decltype(Vector::m_pValues)>;

// Copies only the counted elements, so a null pointer with count 0 gives an empty vector. The
// braces pick the iterator-pair constructor, since pointers do not convert to int or double
// elements.
template <typename Vector>
std::vector<ValueOf<Vector>> Values(const Vector& vector) {
    return {vector.m_pValues, vector.m_pValues + vector.m_nNbOfValues};
}

// Used with if constexpr around m_nStatus: in a typed test the discarded branch is not
// instantiated, so the double vector need not have that field.
template <typename Vector>
constexpr bool kInteger = std::is_same<Vector, OVIntSolution>::value;

template <typename Vector>
class SolutionVector : public ::testing::Test {};

struct VectorNames {
    template <typename Vector>
    static std::string GetName(int) {
        return kInteger<Vector> ? "Int" : "Float";
    }
};

using Vectors = ::testing::Types<OVFloatSolution, OVIntSolution>;
TYPED_TEST_SUITE(SolutionVector, Vectors, VectorNames);

}  // namespace

TYPED_TEST(SolutionVector, NewVectorIsEmpty) {
    TypeParam v;
    EXPECT_EQ(v.m_pValues, nullptr);
    EXPECT_EQ(v.m_nNbOfValues, 0);
    EXPECT_EQ(Objective(v), 0);
    if constexpr (kInteger<TypeParam>) {
        EXPECT_EQ(v.m_nStatus, 0);
    }
}

// A count other than 0 gets new storage, cleared; the count 0 keeps the storage; a negative count
// is ignored; none of them touches the objective.
TYPED_TEST(SolutionVector, SizingClearsAndZeroCountKeepsStorage) {
    TypeParam v;
    Objective(v) = 5;
    v.SetNbOfValues(4);
    EXPECT_EQ(Values(v), std::vector<ValueOf<TypeParam>>(4, 0));
    // A nonzero value, so that the sizing to the same count below has something to clear.
    v.SetValue(3, 9);
    const auto* const first = v.m_pValues;
    v.SetNbOfValues(4);
    // The addresses differ for certain only while both arrays exist at once; a resize that freed
    // the old one first could be given the same block again.
    EXPECT_NE(v.m_pValues, first);
    EXPECT_EQ(Values(v), std::vector<ValueOf<TypeParam>>(4, 0));
    v.SetNbOfValues(-1);
    EXPECT_EQ(v.m_nNbOfValues, 4);
    const auto* const kept = v.m_pValues;
    v.SetNbOfValues(0);
    EXPECT_EQ(v.m_nNbOfValues, 0);
    EXPECT_EQ(v.m_pValues, kept);  // counted out, still allocated
    v.SetNbOfValues(-3);
    EXPECT_EQ(v.m_nNbOfValues, 0);
    EXPECT_EQ(Objective(v), 5);
}

// Two increases of 2 at index 1 give 4 and leave its neighbours at 0. The objective is not a
// running total; it changes when CalcObjectiveFunction is called.
TYPED_TEST(SolutionVector, IncreaseValueAddsWithoutTouchingObjective) {
    TypeParam v;
    v.SetNbOfValues(3);
    v.IncreaseValue(1, 2);
    v.IncreaseValue(1, 2);
    EXPECT_EQ(Values(v), (std::vector<ValueOf<TypeParam>>{0, 4, 0}));
    EXPECT_EQ(Objective(v), 0);
}

// Indices outside the count are ignored (never a write outside the storage), also in a counted-out
// vector whose storage still exists.
TYPED_TEST(SolutionVector, OutsideIndicesAreIgnored) {
    TypeParam v;
    // No storage exists yet, so both calls must return before they reach the null pointer.
    v.SetValue(0, 1);
    v.IncreaseValue(0, 1);
    v.SetNbOfValues(2);
    // One below the range, the first index past the count of 2, and the largest int.
    for (int index : {-1, 2, kIntMax}) {
        v.SetValue(index, 7);
        v.IncreaseValue(index, 7);
    }
    // The count decides, not the pointer: with count 0 even index 0 is outside, though the array
    // is still there.
    v.SetNbOfValues(0);
    v.SetValue(0, 7);
    v.SetNbOfValues(2);
    v.CalcObjectiveFunction();
    EXPECT_EQ(Objective(v), 0);
}

TYPED_TEST(SolutionVector, AssignmentAndCopyAreIndependent) {
    TypeParam a;
    Fill(a, std::vector<ValueOf<TypeParam>>{1, 2});
    a.CalcObjectiveFunction();
    if constexpr (kInteger<TypeParam>) a.m_nStatus = 1;
    TypeParam b;
    b = a;
    EXPECT_EQ(Values(b), Values(a));
    EXPECT_EQ(Objective(b), 3);
    if constexpr (kInteger<TypeParam>) {
        EXPECT_EQ(b.m_nStatus, 1);
    }
    // Each vector owns its array: a shared pointer would let this 9 show up in a.
    b.SetValue(0, 9);
    EXPECT_EQ(a.m_pValues[0], 1);
    TypeParam c(a);
    c.SetValue(1, 9);
    EXPECT_EQ(a.m_pValues[1], 2);

    // Self-assignment must keep the array and its contents; releasing the target's storage before
    // reading the source would lose both.
    const auto* const storage = a.m_pValues;
    TypeParam& self = a;
    a = self;
    EXPECT_EQ(a.m_pValues, storage);
    EXPECT_EQ(Objective(a), 3);

    // Assigning an empty vector drops the storage, unlike SetNbOfValues(0), and takes over the
    // source's status too.
    TypeParam empty;
    a = empty;
    EXPECT_EQ(a.m_pValues, nullptr);
    EXPECT_EQ(a.m_nNbOfValues, 0);
    if constexpr (kInteger<TypeParam>) {
        EXPECT_EQ(a.m_nStatus, 0);
    }

    // A counted-out source copies as an empty vector without storage.
    TypeParam counted;
    counted.SetNbOfValues(3);
    counted.SetNbOfValues(0);
    // c still holds two values here, so the null pointer shows that its old array was let go.
    c = counted;
    EXPECT_EQ(c.m_pValues, nullptr);
    EXPECT_EQ(c.m_nNbOfValues, 0);
}

TYPED_TEST(SolutionVector, RemoveAllResetsEverything) {
    TypeParam v;
    Fill(v, std::vector<ValueOf<TypeParam>>{4});
    v.CalcObjectiveFunction();
    if constexpr (kInteger<TypeParam>) v.m_nStatus = 1;
    v.RemoveAll();
    EXPECT_EQ(v.m_pValues, nullptr);
    EXPECT_EQ(v.m_nNbOfValues, 0);
    EXPECT_EQ(Objective(v), 0);
    if constexpr (kInteger<TypeParam>) {
        EXPECT_EQ(v.m_nStatus, 0);
    }
    // A second call finds no storage and must leave the vector empty.
    v.RemoveAll();
    EXPECT_EQ(v.m_pValues, nullptr);
}

TYPED_TEST(SolutionVector, TextOutput) {
    TypeParam v;
    // Each value is written with a space before it, so no space trails the colon or the last
    // value.
    EXPECT_EQ(Text(v), "Values:\n\nObjective: 0\n");
    Fill(v, std::vector<ValueOf<TypeParam>>{1, 0, 2});
    v.CalcObjectiveFunction();
    EXPECT_EQ(Text(v), "Values: 1 0 2\n\nObjective: 3\n");
}

// Each line end flushes: a stream whose buffer counts syncs sees one flush per line.
TYPED_TEST(SolutionVector, EveryLineEndFlushes) {
    struct CountingBuffer : std::stringbuf {
        int syncs = 0;
        int sync() override {
            ++syncs;
            return std::stringbuf::sync();
        }
    };
    CountingBuffer buffer;
    std::iostream stream(&buffer);
    TypeParam v;
    Fill(v, std::vector<ValueOf<TypeParam>>{1});
    v.WriteOutput(stream);
    // One sync each for the values line, the blank line and the objective line. A plain newline
    // character would give the same text without the syncs.
    EXPECT_EQ(buffer.syncs, 3);
    EXPECT_EQ(buffer.str(), "Values: 1\n\nObjective: 0\n");
}

// The int vector saturates at the int range instead of overflowing.
TEST(SolutionValues, IntIncreaseValueSaturates) {
    OVIntSolution n;
    n.SetNbOfValues(2);
    n.SetValue(0, kIntMax - 1);
    // The true sum is 4 over the int maximum and is clamped to it; the second value does the same
    // at the minimum.
    n.IncreaseValue(0, 5);
    n.SetValue(1, kIntMin + 1);
    n.IncreaseValue(1, -5);
    EXPECT_EQ(Values(n), (std::vector<int>{kIntMax, kIntMin}));
}

TEST(SolutionValues, IntObjectiveIsTheSaturatedSum) {
    struct Case {
        std::vector<int> values;
        int objective;
    };
    // In the last case the sum passes the maximum by 1 and comes back to kIntMax - 1; clamping
    // after each addition would end at kIntMax - 2.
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

// Fractions add up exactly where the doubles hold them; the stream's own formatting applies.
TEST(SolutionValues, FloatFractionsInTheObjectiveAndTheText) {
    OVFloatSolution f;
    Fill(f, std::vector<double>{0.5, 1.0, 0.0});
    f.IncreaseValue(2, 0.25);
    f.CalcObjectiveFunction();
    // 0.5, 1.0 and 0.25 are exact in binary, so their sum can be compared without a tolerance.
    EXPECT_EQ(f.m_dObjective, 1.75);
    EXPECT_EQ(Text(f), "Values: 0.5 1 0.25\n\nObjective: 1.75\n");
    std::stringstream fixed;
    fixed.setf(std::ios::fixed);
    fixed.precision(2);
    f.WriteOutput(fixed);
    EXPECT_EQ(fixed.str(), "Values: 0.50 1.00 0.25\n\nObjective: 1.75\n");
    // The array still holds the old fractions, but the sum runs over the count and gives 0.
    f.SetNbOfValues(0);
    f.CalcObjectiveFunction();
    EXPECT_EQ(f.m_dObjective, 0.0);
}

TEST(SolutionValues, RoundingTakesTheClampedFloor) {
    OVFloatSolution source;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Floor, not truncation, takes -0.5 to -1. NaN becomes 0, and values beyond the int range go
    // to its nearest end, because converting such a double directly is undefined behaviour.
    Fill(source, std::vector<double>{0.999, 1.0, 2.7, -0.5, nan, 3e9, -3e9, inf, -inf});
    OVIntSolution n;
    n.m_nStatus = 1;
    n.CreateByRoundFloatSolution(source);
    const std::vector<int> expected{0, 1, 2, -1, 0, kIntMax, kIntMin, kIntMax, kIntMin};
    // Fatal on a mismatch, since the next check reads that many elements through the pointer.
    ASSERT_EQ(n.m_nNbOfValues, static_cast<int>(expected.size()));
    EXPECT_EQ(std::vector<int>(n.m_pValues, n.m_pValues + n.m_nNbOfValues), expected);
    EXPECT_EQ(n.m_nStatus, 1);  // not changed by rounding

    Fill(source, std::vector<double>{0.999, 1.0, 2.7, -0.5});
    n.CreateByRoundFloatSolution(source);
    EXPECT_EQ(std::vector<int>(n.m_pValues, n.m_pValues + 4), (std::vector<int>{0, 1, 2, -1}));
    // Rounding also sets the objective, from the rounded values: 0 + 1 + 2 - 1 = 2, where the
    // source's own sum is 4.199.
    EXPECT_EQ(n.m_nObjective, 2);
}

// Unlike assignment from an empty vector, which clears the target, rounding one leaves storage,
// values, objective (5 + 6 = 11) and status in place.
TEST(SolutionValues, RoundingAnEmptySourceChangesNothing) {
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

