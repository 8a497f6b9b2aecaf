// The packing problem of a model in the column-major sparse form that the engines load, and the
// solver layer's own failure type.
#ifndef ORVANTA_SOLVER_PACKINGPROBLEM_H
#define ORVANTA_SOLVER_PACKINGPROBLEM_H

#include <stdexcept>
#include <string>
#include <vector>

class OVMathModel;

namespace orvanta_solver {

// Raised by the solver layer when the engine cannot deliver a solution or fails; the message names
// the cause. The facade reports it as the engine's failure.
class SolverError : public std::runtime_error {
public:
    explicit SolverError(const std::string& message);
};

// maximize sum x(j) subject to, for each row i, sum of x(j) over the columns j holding a 1 in row
// i <= rowUpper[i]; x >= 0. Only the 1 cells are stored: column j owns the row indices
// rowIndices[columnStarts[j]] .. rowIndices[columnStarts[j + 1] - 1], in increasing row order.
struct PackingProblem {
    int rows = 0;
    int columns = 0;
    std::vector<int> columnStarts;  // columns + 1 entries
    std::vector<int> rowIndices;
    std::vector<double> rowUpper;

    int NonZeros() const { return static_cast<int>(rowIndices.size()); }
    // The first column with no 1 in any row, or -1 when every column has one.
    int FirstEmptyColumn() const;
};

// Reads the model once, straight from its rows (a row without storage holds only 0s). A right part
// that was never set counts as 0. Raises SolverError for a model without columns.
PackingProblem BuildPackingProblem(const OVMathModel& model);

}  // namespace orvanta_solver

#endif
