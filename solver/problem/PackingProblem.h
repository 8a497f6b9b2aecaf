// The packing problem of a model in the column-major sparse form that the engines load, what is
// read from it everywhere (the rows of a column, the columns in rows, the objective of a
// solution), and the solver layer's own failure type.
#ifndef ORVANTA_SOLVER_PACKINGPROBLEM_H
#define ORVANTA_SOLVER_PACKINGPROBLEM_H

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineStatus.h"

class OVMathModel;

namespace orvanta_solver {

// Raised by the solver layer when the engine cannot deliver a solution or fails; the message names
// the cause, the status how the solve ended. The facade reports it as the engine's failure.
class SolverError : public std::runtime_error {
public:
    explicit SolverError(const std::string& message, SolveStatus status = SolveStatus::kFailed);
    SolveStatus Status() const { return status_; }

private:
    SolveStatus status_;
};

// No upper bound: the largest double, which the engines read as +infinity.
constexpr double kNoBound = std::numeric_limits<double>::max();

// maximize sum x(j) subject to x(j) <= columnUpper[j] and, for each kept row r, the sum of x(j)
// over the columns j holding a 1 in r <= rowUpper[r]; x >= 0. The same problem as the model's:
// a row with a single 1 is the bound of its column and is kept as columnUpper, a row of right part
// 0 is the bound 0 of each of its columns, a row without a 1 says nothing; only the rows with two
// or more 1s and a right part above 0 remain rows. Only their 1 cells are stored:
// column j owns rowIndices[columnStarts[j]] .. rowIndices[columnStarts[j + 1] - 1], in increasing
// order of the kept rows.
struct PackingProblem {
    int rows = 0;
    int columns = 0;
    std::vector<int> columnStarts;  // columns + 1 entries
    std::vector<int> rowIndices;
    std::vector<double> rowUpper;
    std::vector<double> columnUpper;
    // The first column with no 1 in any row of the model (kept or not), or -1.
    int firstEmptyColumn = -1;
    // The first row whose right part is below 0 (only a host writing m_pRightPart can make one), or
    // -1. No x >= 0 keeps such a row, so the problem is infeasible.
    int firstNegativeRow = -1;

    int NonZeros() const { return static_cast<int>(rowIndices.size()); }
};

// The kept rows of column j, in increasing order: for (const int r : RowsOf(problem, j)).
struct ColumnRows {
    const int* first;
    const int* last;
    const int* begin() const { return first; }
    const int* end() const { return last; }
    int size() const { return static_cast<int>(last - first); }
};
inline ColumnRows RowsOf(const PackingProblem& problem, int j) {
    const int* cells = problem.rowIndices.data();
    const size_t column = static_cast<size_t>(j);
    return {cells + problem.columnStarts[column], cells + problem.columnStarts[column + 1]};
}

// The columns that hold a 1 in a kept row, in order; the others are held by their bounds alone.
std::vector<int> ColumnsInKeptRows(const PackingProblem& problem);

// The problem of the columns in kept rows alone, with their bounds clamped to `bound`. kept[k]
// is the column of `problem` that column k of the result stands for.
PackingProblem ColumnsInRows(const PackingProblem& problem, double bound, std::vector<int>& kept);

// The objective of a solution: the sum of its values, in column order.
double Objective(const std::vector<double>& x);

// Whether x is whole, within the columns' bounds and keeps every row of the problem.
bool KeepsEveryRow(const PackingProblem& problem, const std::vector<double>& x);

// Reads the model once, straight from its rows (a row without storage holds only 0s). A right part
// that was never set counts as 0. Raises SolverError for a model without columns.
PackingProblem BuildPackingProblem(const OVMathModel& model);

// Raises SolverError naming the first row of a negative right part, if the problem has one: no
// x >= 0 keeps such a row, in either variant.
void RejectNegativeRightParts(const PackingProblem& problem, const char* variant);

}  // namespace orvanta_solver

#endif
