// Packing models that several tests build: from rows written out, the worked example, seeded
// random ones, all ones.
#ifndef ORVANTA_TESTS_TESTMODELS_H
#define ORVANTA_TESTS_TESTMODELS_H

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "orvanta/OVMathModel.h"

namespace test_models {

// A model from rows written as "0110..." and their right parts (0 leaves the right part unset).
inline void Fill(OVMathModel& model, const std::vector<std::string>& rows,
                 const std::vector<int>& rightParts) {
    model.SetNbOfRows(static_cast<int>(rows.size()));
    model.SetNbOfColumns(static_cast<int>(rows[0].size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = 0; j < rows[i].size(); ++j)
            if (rows[i][j] == '1') model.SetMatrixValue(static_cast<int>(i), static_cast<int>(j), 1);
        model.SetRightPartValue(static_cast<int>(i), rightParts[i]);
    }
}

// A seeded random model: each cell a 1 with the given density, every column given at least one 1
// (so the continuous variant is bounded), right parts uniform in [minRight, maxRight].
inline void FillRandom(OVMathModel& model, int rows, int columns, double density, unsigned seed,
                       int minRight = 1, int maxRight = 9) {
    std::mt19937 random(seed);
    std::bernoulli_distribution one(density);
    std::uniform_int_distribution<int> rightPart(minRight, maxRight);
    std::uniform_int_distribution<int> anyRow(0, rows - 1);
    model.SetNbOfRows(rows);
    model.SetNbOfColumns(columns);
    for (int i = 0; i < rows; ++i) {
        model.SetRightPartValue(i, rightPart(random));
        for (int j = 0; j < columns; ++j)
            if (one(random)) model.SetMatrixValue(i, j, 1);
    }
    for (int j = 0; j < columns; ++j) model.SetMatrixValue(anyRow(random), j, 1);
}

// The model of the LP text format's worked example (test_files::kWorkedExample): 2 rows, 3
// columns, rows 101 and 011 with right parts 2 and 1.
inline void FillWorkedExample(OVMathModel& model) { Fill(model, {"101", "011"}, {2, 1}); }

// size x size, every cell 1, every right part 1: the optimum is 1.
inline void FillAllOnes(OVMathModel& model, int size) {
    model.SetNbOfRows(size);
    model.SetNbOfColumns(size);
    for (int i = 0; i < size; ++i) {
        model.SetRightPartValue(i, 1);
        for (int j = 0; j < size; ++j) model.SetMatrixValue(i, j, 1);
    }
}

}  // namespace test_models

#endif  // ORVANTA_TESTS_TESTMODELS_H
