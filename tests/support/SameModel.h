// An assertion that two models hold the same counts, right parts and cells.
#ifndef ORVANTA_TESTS_SAMEMODEL_H
#define ORVANTA_TESTS_SAMEMODEL_H

#include <gtest/gtest.h>

#include "orvanta/OVMathModel.h"

// Compares the counts first because the loops index both models by the expected one's. The first
// mismatch returns from this function only, so a caller's test runs on unless it checks
// HasFatalFailure.
inline void ExpectSameModel(OVMathModel& expected, OVMathModel& actual) {
    ASSERT_EQ(expected.GetNbOfRows(), actual.GetNbOfRows());
    ASSERT_EQ(expected.GetNbOfColumns(), actual.GetNbOfColumns());
    for (int i = 0; i < expected.GetNbOfRows(); ++i) {
        // Equality is exact, with no tolerance.
        ASSERT_EQ(expected.GetRightPartValue(i), actual.GetRightPartValue(i)) << "row " << i;
        for (int j = 0; j < expected.GetNbOfColumns(); ++j)
            ASSERT_EQ(expected.GetMatrixValue(i, j), actual.GetMatrixValue(i, j))
                << "row " << i << ", column " << j;
    }
}

#endif
