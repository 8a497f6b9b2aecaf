#include "PackingProblem.h"

#include <cstddef>

#include "orvanta/OVMathModel.h"

namespace orvanta_solver {

SolverError::SolverError(const std::string& message) : std::runtime_error(message) {}

int PackingProblem::FirstEmptyColumn() const {
    for (int j = 0; j < columns; ++j)
        if (columnStarts[static_cast<size_t>(j) + 1] == columnStarts[static_cast<size_t>(j)]) return j;
    return -1;
}

PackingProblem BuildPackingProblem(const OVMathModel& model) {
    const int rows = model.m_nNbOfRows > 0 ? model.m_nNbOfRows : 0;
    const int columns = model.m_nNbOfColumns > 0 ? model.m_nNbOfColumns : 0;
    if (columns == 0) throw SolverError("packing problem: the model has no columns");
    const size_t width = static_cast<size_t>(columns);

    PackingProblem problem;
    problem.rows = rows;
    problem.columns = columns;
    problem.rowUpper.resize(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) problem.rowUpper[static_cast<size_t>(i)] = model.m_pRightPart[i];

    // Counting pass: the ones of each column, then the column starts as their running sum. The model
    // is row-major, so both passes run along its rows; a count per column stays in cache.
    std::vector<int> next(width + 1, 0);
    for (int i = 0; i < rows; ++i) {
        const int* cells = model.m_ppMatrix[i];
        if (cells == nullptr) continue;
        for (size_t j = 0; j < width; ++j) next[j] += cells[j] != 0;
    }
    problem.columnStarts.resize(width + 1);
    int total = 0;
    for (size_t j = 0; j < width; ++j) {
        problem.columnStarts[j] = total;
        const int count = next[j];
        next[j] = total;
        total += count;
    }
    problem.columnStarts[width] = total;

    // Fill pass. A 0 cell writes its row index into a spare slot past the end instead of branching:
    // at density 0.5 a branch per cell is mispredicted half of the time.
    problem.rowIndices.resize(static_cast<size_t>(total) + 1);
    int* indices = problem.rowIndices.data();
    int* const spare = indices + total;
    for (int i = 0; i < rows; ++i) {
        const int* cells = model.m_ppMatrix[i];
        if (cells == nullptr) continue;
        for (size_t j = 0; j < width; ++j) {
            const bool one = cells[j] != 0;
            int* slot = one ? indices + next[j] : spare;
            *slot = i;
            next[j] += one;
        }
    }
    problem.rowIndices.pop_back();
    return problem;
}

}  // namespace orvanta_solver
