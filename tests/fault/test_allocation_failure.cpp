// Allocation failures in every member that allocates: after std::bad_alloc leaves a member, the
// object is consistent (its counts match its storage, every read answers within the rules), its
// destruction frees everything once, and nothing leaks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FailingAllocator.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"

namespace {

// The ASSERT macros return from this helper alone, so a wild count or a null array is reported and
// not followed, and the sweep goes on to its next k.
void ExpectConsistent(OVMathModel& model) {
    const int rows = model.m_nNbOfRows;
    const int columns = model.m_nNbOfColumns;
    // The limits come before any loop over the counts. They also keep rows * columns at 25,000,000
    // or less, which fits an int.
    ASSERT_TRUE(rows >= 0 && rows <= 5000) << rows;
    ASSERT_TRUE(columns >= 0 && columns <= 5000) << columns;
    EXPECT_EQ(model.GetNbOfRows(), rows);
    // The row count and the two arrays must agree: both null at zero rows, both present otherwise.
    // A failure that struck between changing one and the other shows here.
    if (rows == 0) {
        EXPECT_EQ(model.m_pRightPart, nullptr);
        EXPECT_EQ(model.m_ppMatrix, nullptr);
    } else {
        ASSERT_NE(model.m_pRightPart, nullptr);
        ASSERT_NE(model.m_ppMatrix, nullptr);
    }
    // Small models are read cell by cell; the test model at every 97th column and the last one.
    const int step = rows * columns <= 10000 ? 1 : 97;
    const auto expectCell = [&model](int i, int j) {
        const int cell = model.GetMatrixValue(i, j);
        EXPECT_TRUE(cell == 0 || cell == 1) << i << "," << j << ": " << cell;
    };
    for (int i = 0; i < rows; ++i) {
        EXPECT_GE(model.GetRightPartValue(i), 0);
        for (int j = 0; j < columns; j += step) expectCell(i, j);
        // The last cell: the sanitizer run catches a row block of an older, smaller width here.
        if (columns > 0) expectCell(i, columns - 1);
    }
    // The index equal to the row count is the first one outside, and -1 is the answer for it. This
    // shows that the getters still go by the current count after a failure.
    EXPECT_EQ(model.GetMatrixValue(rows, 0), -1);
    EXPECT_EQ(model.GetRightPartValue(rows), -1);
}

// Serves both vector classes, whose members have the same names.
template <typename Vector>
void ExpectConsistent(Vector& vector) {
    ASSERT_GE(vector.m_nNbOfValues, 0);
    if (vector.m_nNbOfValues > 0) {
        ASSERT_NE(vector.m_pValues, nullptr);
        // The volatile read cannot be optimized away, so a sanitizer run sees an array shorter
        // than its count.
        volatile auto last = vector.m_pValues[vector.m_nNbOfValues - 1];
        (void)last;
    }
    vector.CalcObjectiveFunction();
}

// ADD_FAILURE does not end the test, so the sweep continues after a leak.
void NoLeak(long k, long blocks) { ADD_FAILURE() << blocks << " blocks leaked after failure " << k; }

// Needs columns above 0 because of the modulo. With 6 rows and 5 columns, row 5 wraps to column 0,
// and the right parts run from 1 to 6, within the non-negative range that ExpectConsistent
// demands.
OVMathModel& Filled(OVMathModel& model, int rows, int columns) {
    model.SetNbOfRows(rows);
    model.SetNbOfColumns(columns);
    for (int i = 0; i < rows; ++i) {
        model.SetMatrixValue(i, i % columns, 1);
        model.SetRightPartValue(i, i + 1);
    }
    return model;
}

// The setup runs before the countdown is armed, so only allocations made by the operation can be
// chosen to fail.
struct ModelCase {
    std::string name;
    std::function<void(OVMathModel&)> setup;
    std::function<void(OVMathModel&)> operation;
};

}  // namespace

TEST(AllocationFailure, ModelMembers) {
    OVMathModel source;
    Filled(source, 6, 5);
    source.SetNbOfRows(7);  // rows without storage in the source, too
    source.SetMatrixValue(2, 4, 1);

    const ModelCase cases[] = {
        {"rows on an empty model", [](OVMathModel&) {}, [](OVMathModel& m) { m.SetNbOfRows(6); }},
        {"rows then columns", [](OVMathModel&) {},
         [](OVMathModel& m) { m.SetNbOfRows(6); m.SetNbOfColumns(5); }},
        {"rows again", [](OVMathModel& m) { Filled(m, 6, 5); },
         [](OVMathModel& m) { m.SetNbOfRows(4); }},
        {"columns again, new width", [](OVMathModel& m) { Filled(m, 6, 5); },
         [](OVMathModel& m) { m.SetNbOfColumns(8); }},
        {"columns again, same width", [](OVMathModel& m) { Filled(m, 6, 5); m.SetNbOfRows(6); },
         [](OVMathModel& m) { m.SetNbOfColumns(5); }},
        {"a cell in a row without storage", [](OVMathModel& m) { m.SetNbOfColumns(5); m.SetNbOfRows(3); },
         [](OVMathModel& m) { m.SetMatrixValue(1, 1, 1); }},
        {"test data on an empty model", [](OVMathModel&) {}, [](OVMathModel& m) { m.SetTestData(); }},
        {"test data on a filled model", [](OVMathModel& m) { Filled(m, 6, 5); },
         [](OVMathModel& m) { m.SetTestData(); }},
        {"assignment into an empty model", [](OVMathModel&) {},
         [&source](OVMathModel& m) { m = source; }},
        {"assignment into a filled model", [](OVMathModel& m) { Filled(m, 3, 9); },
         [&source](OVMathModel& m) { m = source; }},
    };
    // Sums the failures of all cases. Two of them load the test data, hence the factor 2 in the
    // bound below.
    long injected = 0;
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The check ignores whether the operation threw: the same rules hold after a failure and
        // after the last run, which succeeds.
        injected += fault::SweepAllocationFailures<OVMathModel>(
            c.setup, c.operation, [](OVMathModel& m, bool) { ExpectConsistent(m); }, NoLeak);
    }
    // Every case allocates; the test data alone takes 1002 blocks.
    EXPECT_GT(injected, 1002 * 2);
    RecordProperty("injected", static_cast<int>(injected));
}

// The sweep helper fails an operation on an object that already exists. Here the constructor
// itself fails, and since no destructor runs for an object whose constructor threw, there is
// nothing to inspect and the block count is the whole test.
TEST(AllocationFailure, CopyConstructionLeaksNothing) {
    OVMathModel source;
    Filled(source, 6, 5);
    OVIntSolution vector;
    vector.SetNbOfValues(3);
    for (long k = 0;; ++k) {
        const long before = fault::LiveBlocks();
        bool threw = false;
        fault::FailAllocation(k);
        try {
            OVMathModel copy(source);
            OVIntSolution vectorCopy(vector);
            OVFloatSolution floatCopy{OVFloatSolution()};
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        // By now the copies have left the try block, so their blocks are freed before the count is
        // compared. Disarming first keeps the checks themselves from hitting the failure.
        fault::FailAllocation(-1);
        EXPECT_EQ(fault::LiveBlocks(), before) << k;
        if (!threw) break;
    }
}

TEST(AllocationFailure, VectorMembers) {
    OVFloatSolution floatSource;
    floatSource.SetNbOfValues(4);
    for (int i = 0; i < 4; ++i) floatSource.SetValue(i, i + 0.5);
    OVIntSolution intSource;
    intSource.SetNbOfValues(4);
    intSource.m_nStatus = 1;

    // These two ignore the threw flag: they demand a consistent vector but not the old values. The
    // float resize and the rounding below use stricter checks of their own.
    const auto checkFloat = [](OVFloatSolution& v, bool) { ExpectConsistent(v); };
    const auto checkInt = [](OVIntSolution& v, bool) { ExpectConsistent(v); };
    // The known value sits in the last of the two places, where the stricter check looks for it
    // after a failure.
    const auto sizedFloat = [](OVFloatSolution& v) { v.SetNbOfValues(2); v.SetValue(1, 7.0); };
    const auto sizedInt = [](OVIntSolution& v) { v.SetNbOfValues(2); v.SetValue(1, 7); };

    long injected = 0;
    injected += fault::SweepAllocationFailures<OVFloatSolution>(
        sizedFloat, [](OVFloatSolution& v) { v.SetNbOfValues(5); },
        [](OVFloatSolution& v, bool threw) {
            ExpectConsistent(v);
            if (threw) {  // the vector keeps its values
                EXPECT_EQ(v.m_nNbOfValues, 2);
                EXPECT_EQ(v.m_pValues[1], 7.0);
            }
        },
        NoLeak);
    injected += fault::SweepAllocationFailures<OVIntSolution>(
        sizedInt, [](OVIntSolution& v) { v.SetNbOfValues(5); }, checkInt, NoLeak);
    injected += fault::SweepAllocationFailures<OVFloatSolution>(
        sizedFloat, [&](OVFloatSolution& v) { v = floatSource; }, checkFloat, NoLeak);
    injected += fault::SweepAllocationFailures<OVIntSolution>(
        sizedInt, [&](OVIntSolution& v) { v = intSource; }, checkInt, NoLeak);
    // Four source values go into a vector of two, so the sizes differ. After a failure the count
    // must still be 2, not 4.
    injected += fault::SweepAllocationFailures<OVIntSolution>(
        sizedInt, [&](OVIntSolution& v) { v.CreateByRoundFloatSolution(floatSource); },
        [](OVIntSolution& v, bool threw) {
            ExpectConsistent(v);
            if (threw) {  // the vector keeps its values and count
                EXPECT_EQ(v.m_nNbOfValues, 2);
                EXPECT_EQ(v.m_pValues[1], 7);
            }
        },
        NoLeak);
    // Five sweeps with one failure each: k = 0 throws, k = 1 runs through, and the sweep returns
    // 1. A member that comes to allocate more or fewer blocks changes the sum, and this number
    // must then follow.
    EXPECT_EQ(injected, 5);
}
