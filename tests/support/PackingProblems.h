// Small packing problems of the solver layer's own form, written column by column, for the tests
// of its engine-free parts.
#ifndef ORVANTA_TESTS_PACKINGPROBLEMS_H
#define ORVANTA_TESTS_PACKINGPROBLEMS_H

#include <vector>

#include "PackingProblem.h"

// Column j holds a 1 in each row of columns[j] (in increasing order); every column bound is
// `bound`.
inline orvanta_solver::PackingProblem ByColumns(const std::vector<std::vector<int>>& columns,
                                                const std::vector<double>& rightParts,
                                                double bound) {
    orvanta_solver::PackingProblem problem;
    problem.rows = static_cast<int>(rightParts.size());
    problem.columns = static_cast<int>(columns.size());
    problem.rowUpper = rightParts;
    problem.columnStarts.push_back(0);
    for (const std::vector<int>& rows : columns) {
        problem.rowIndices.insert(problem.rowIndices.end(), rows.begin(), rows.end());
        problem.columnStarts.push_back(static_cast<int>(problem.rowIndices.size()));
        problem.columnUpper.push_back(bound);
    }
    return problem;
}

#endif
