// OVMathModel: sizing, access, clearing, copying and the test model.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "orvanta/OVMathModel.h"

namespace {

// Counts through the public getters alone, so cells outside the counts are never asked for, and a
// row without storage simply adds nothing. An empty model gives 0.
int CountOnes(OVMathModel& model) {
    int ones = 0;
    for (int i = 0; i < model.GetNbOfRows(); ++i)
        for (int j = 0; j < model.GetNbOfColumns(); ++j) ones += model.GetMatrixValue(i, j) == 1;
    return ones;
}

// Reads outside the counts answer -1 on an empty model, whatever the indices.
void ExpectEmpty(OVMathModel& model) {
    EXPECT_EQ(model.GetNbOfRows(), 0);
    EXPECT_EQ(model.GetNbOfColumns(), 0);
    EXPECT_EQ(model.GetMatrixValue(0, 0), -1);
    EXPECT_EQ(model.GetRightPartValue(0), -1);
    // The getters answer from the counts, so the null pointers are checked separately: an empty
    // model holds no blocks.
    EXPECT_EQ(model.m_pRightPart, nullptr);
    EXPECT_EQ(model.m_ppMatrix, nullptr);
}

// Rows are sized before columns on purpose: sizing the columns is what gives the existing rows
// their storage. In the opposite order the rows read the same but their pointers stay null.
OVMathModel Sized(int rows, int columns) {
    OVMathModel model;
    model.SetNbOfRows(rows);
    model.SetNbOfColumns(columns);
    return model;
}

}  // namespace

TEST(MathModel, NewModelIsEmpty) {
    OVMathModel model;
    ExpectEmpty(model);
}

TEST(MathModel, SizeLimits) {
    struct Case {
        int count;
        int expected;
    };
    // Counts outside 1..5000 are ignored and keep the earlier size.
    const Case cases[] = {{5000, 5000}, {1, 1}, {5001, 7}, {0, 7}, {-1, 7}};
    for (const Case& c : cases) {
        // A fresh 7 by 7 model for each case, so an ignored count shows as 7 and cannot be
        // confused with the result of an earlier case.
        OVMathModel model = Sized(7, 7);
        model.SetNbOfRows(c.count);
        model.SetNbOfColumns(c.count);
        EXPECT_EQ(model.GetNbOfRows(), c.expected) << c.count;
        EXPECT_EQ(model.GetNbOfColumns(), c.expected) << c.count;
        // The last index tells a real size from a reported one: with count 5000 it reads cell
        // (4999, 4999), which must answer 0, where an index outside the counts answers -1.
        const int last = c.expected - 1;
        EXPECT_EQ(model.GetMatrixValue(last, last), 0) << c.count;
        EXPECT_EQ(model.GetRightPartValue(last), 0) << c.count;
    }
}

TEST(MathModel, SizedModelReadsZeroAndRejectsOutsideIndices) {
    OVMathModel model = Sized(3, 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(model.GetRightPartValue(i), 0);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(model.GetMatrixValue(i, j), 0);
    }
    // Each pair has one index just outside its range and the other valid, so the row check and the
    // column check are tested separately at both ends.
    const std::tuple<int, int> outside[] = {{3, 0}, {0, 4}, {-1, 0}, {0, -1}};
    for (const auto& [row, column] : outside) {
        EXPECT_EQ(model.GetMatrixValue(row, column), -1) << row << "," << column;
        model.SetMatrixValue(row, column, 1);  // must not write anywhere
    }
    EXPECT_EQ(model.GetRightPartValue(3), -1);
    EXPECT_EQ(model.GetRightPartValue(-1), -1);
    model.SetRightPartValue(3, 5);
    model.SetRightPartValue(-1, 5);
    // A refused write of 1 that landed in some valid cell would be counted here.
    EXPECT_EQ(CountOnes(model), 0);
}

TEST(MathModel, OnlyValidValuesAreStored) {
    OVMathModel model = Sized(3, 4);
    model.SetMatrixValue(0, 0, 2);
    EXPECT_EQ(model.GetMatrixValue(0, 0), 0);
    // The cell holds 1 before the refused -1, so a refusal that reset the cell to 0 would show
    // too.
    model.SetMatrixValue(0, 0, 1);
    model.SetMatrixValue(0, 0, -1);
    EXPECT_EQ(model.GetMatrixValue(0, 0), 1);
    model.SetMatrixValue(0, 0, 0);
    EXPECT_EQ(model.GetMatrixValue(0, 0), 0);

    model.SetRightPartValue(0, 0);
    model.SetRightPartValue(0, -5);
    EXPECT_EQ(model.GetRightPartValue(0), 0);
    model.SetRightPartValue(0, 1);
    EXPECT_EQ(model.GetRightPartValue(0), 1);
    model.SetRightPartValue(0, -5);
    EXPECT_EQ(model.GetRightPartValue(0), 1);
}

TEST(MathModel, ResizingColumnsClearsCellsAndKeepsRightParts) {
    for (int width : {4, 6}) {  // the same width (blocks reused) and a new one
        OVMathModel model = Sized(3, 4);
        model.SetMatrixValue(2, 3, 1);
        model.SetRightPartValue(2, 9);
        model.SetNbOfColumns(width);
        EXPECT_EQ(model.GetNbOfColumns(), width);
        EXPECT_EQ(CountOnes(model), 0) << width;
        EXPECT_EQ(model.GetRightPartValue(2), 9) << width;
        // For width 4 this is cell (2, 3), which held the 1 before the resize; for width 6 it is
        // (2, 5), a column that did not exist.
        EXPECT_EQ(model.GetMatrixValue(2, width - 1), 0) << width;
    }
}

TEST(MathModel, ResizingRowsClearsRightPartsAndKeepsColumnCount) {
    OVMathModel model = Sized(3, 4);
    model.SetRightPartValue(0, 9);
    model.SetMatrixValue(0, 0, 1);
    model.SetNbOfRows(5);
    EXPECT_EQ(model.GetNbOfRows(), 5);
    EXPECT_EQ(model.GetNbOfColumns(), 4);
    // Covers old row 0, which held 9, as well as the added rows 3 and 4.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(model.GetRightPartValue(i), 0);
    EXPECT_EQ(CountOnes(model), 0);
}

// Rows without storage (rows sized after the columns, or sized again) read 0 and take writes, so a
// model sized in either order behaves the same.
TEST(MathModel, RowsWithoutStorageReadZeroAndTakeWrites) {
    OVMathModel columnsFirst;
    columnsFirst.SetNbOfColumns(4);
    EXPECT_EQ(columnsFirst.GetNbOfColumns(), 4);
    EXPECT_EQ(columnsFirst.GetMatrixValue(0, 0), -1);  // no rows yet
    columnsFirst.SetNbOfRows(3);
    // Must be an ASSERT: the next line indexes this pointer, and a null table would crash the
    // test.
    ASSERT_NE(columnsFirst.m_ppMatrix, nullptr);
    EXPECT_EQ(columnsFirst.m_ppMatrix[1], nullptr);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(columnsFirst.GetMatrixValue(1, j), 0);
    // The column range still applies to a row without storage: column 4 of 4 is -1, not the 0 of a
    // missing block.
    EXPECT_EQ(columnsFirst.GetMatrixValue(1, 4), -1);

    columnsFirst.SetMatrixValue(1, 0, 0);
    EXPECT_EQ(columnsFirst.m_ppMatrix[1], nullptr);  // storing 0 needs no storage
    columnsFirst.SetMatrixValue(1, 3, 1);
    ASSERT_NE(columnsFirst.m_ppMatrix[1], nullptr);
    EXPECT_EQ(columnsFirst.GetMatrixValue(1, 3), 1);
    // The block allocated by the first write of a 1 must start zeroed, not only have the written
    // cell set.
    EXPECT_EQ(columnsFirst.GetMatrixValue(1, 2), 0);
    EXPECT_EQ(CountOnes(columnsFirst), 1);

    OVMathModel copy;
    copy = columnsFirst;  // rows without storage stay without storage in the copy
    EXPECT_EQ(copy.m_ppMatrix[0], nullptr);
    EXPECT_EQ(copy.GetMatrixValue(1, 3), 1);
}

TEST(MathModel, TestData) {
    // Differs from the test model in both counts and has a 1 in a column beyond 1000, so
    // SetTestData must replace the old model, not fill it in.
    OVMathModel model = Sized(7, 3000);
    model.SetMatrixValue(6, 2999, 1);
    model.SetTestData();
    ASSERT_EQ(model.GetNbOfRows(), 1000);
    ASSERT_EQ(model.GetNbOfColumns(), 1000);
    for (auto [i, j] : std::vector<std::pair<int, int>>{
             {0, 0}, {0, 1}, {0, 5}, {1, 0}, {1, 1}, {1, 4}, {2, 2}, {999, 999}})
        EXPECT_EQ(model.GetMatrixValue(i, j), 1) << i << "," << j;
    // Near misses of the rule: (1, 5) gives 5 mod 4 + 1 = 2, and (0, 4) gives 0.
    for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 2}, {0, 4}, {1, 5}, {2, 6}, {3, 2}})
        EXPECT_EQ(model.GetMatrixValue(i, j), 0) << i << "," << j;
    // Every cell against the rule: 1 when i = j or (j mod 4) + i = 1.
    int mismatches = 0;
    // Mismatches are summed so that a broken rule gives one failure, not up to a million.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(model.GetRightPartValue(i), i + 10);
        for (int j = 0; j < 1000; ++j)
            mismatches += model.GetMatrixValue(i, j) != ((i == j || j % 4 + i == 1) ? 1 : 0);
    }
    EXPECT_EQ(mismatches, 0);
    // 1000 on the diagonal, 250 in row 0 (j mod 4 = 1) and 250 in row 1 (j mod 4 = 0). Neither (0,
    // 0) nor (1, 1) meets the second condition, so nothing is counted twice.
    EXPECT_EQ(CountOnes(model), 1500);
}

TEST(MathModel, RemoveAllIsRepeatable) {
    OVMathModel fresh;
    fresh.RemoveAll();
    ExpectEmpty(fresh);

    OVMathModel rowsOnly;
    // Here the row table exists but its entries are null, a state between empty and fully stored
    // that RemoveAll must also handle.
    rowsOnly.SetNbOfRows(3);  // rows without storage
    rowsOnly.RemoveAll();
    ExpectEmpty(rowsOnly);

    OVMathModel model;
    model.SetTestData();
    model.RemoveAll();
    model.RemoveAll();
    ExpectEmpty(model);
    EXPECT_EQ(model.GetMatrixValue(0, 0), -1);
}

// The copy is deep: later changes to either side do not reach the other, and each block is freed
// once (the sanitizer and valgrind runs would report a double free).
TEST(MathModel, AssignmentAndCopyAreIndependent) {
    OVMathModel a = Sized(3, 4);
    a.SetMatrixValue(1, 2, 1);
    a.SetRightPartValue(1, 7);

    OVMathModel b;
    // The target already owns a larger model, so the assignment has to replace existing blocks and
    // both counts.
    b.SetTestData();
    b = a;
    EXPECT_EQ(b.GetNbOfRows(), 3);
    EXPECT_EQ(b.GetNbOfColumns(), 4);
    EXPECT_EQ(b.GetMatrixValue(1, 2), 1);
    EXPECT_EQ(b.GetRightPartValue(1), 7);
    b.SetMatrixValue(1, 2, 0);
    b.SetRightPartValue(1, 8);
    EXPECT_EQ(a.GetMatrixValue(1, 2), 1);
    EXPECT_EQ(a.GetRightPartValue(1), 7);

    OVMathModel c(a);
    EXPECT_NE(c.m_ppMatrix, a.m_ppMatrix);
    // Distinct tables are not enough: a copied table could still point to the same row blocks.
    EXPECT_NE(c.m_ppMatrix[1], a.m_ppMatrix[1]);
    c.SetMatrixValue(0, 0, 1);
    EXPECT_EQ(a.GetMatrixValue(0, 0), 0);

    // A second name for the same object, so the assignment below is a self-assignment. Releasing
    // the target first would destroy its own source; the unchanged pointer shows the block stayed
    // in place.
    OVMathModel& self = a;
    int* rightPart = a.m_pRightPart;
    a = self;
    EXPECT_EQ(a.m_pRightPart, rightPart);
    EXPECT_EQ(a.GetMatrixValue(1, 2), 1);

    // Assigning an empty model must bring the counts to 0 and the pointers to null, not leave the
    // old blocks behind.
    OVMathModel empty;
    a = empty;
    ExpectEmpty(a);
}
