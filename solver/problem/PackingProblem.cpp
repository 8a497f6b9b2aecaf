#include "PackingProblem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "orvanta/OVMathModel.h"

namespace orvanta_solver {

SolverError::SolverError(const std::string& message, SolveStatus status)
    : std::runtime_error(message), status_(status) {}

void RejectNegativeRightParts(const PackingProblem& problem, const char* variant) {
    if (problem.firstNegativeRow >= 0)
        throw SolverError(std::string(variant) + " packing problem infeasible: row " +
                          std::to_string(problem.firstNegativeRow) +
                          " has a negative right part",
                          SolveStatus::kInfeasible);
}

std::vector<int> ColumnsInKeptRows(const PackingProblem& problem) {
    std::vector<int> kept;
    for (int j = 0; j < problem.columns; ++j)
        if (RowsOf(problem, j).size() > 0) kept.push_back(j);
    return kept;
}

PackingProblem ColumnsInRows(const PackingProblem& problem, double bound, std::vector<int>& kept) {
    kept = ColumnsInKeptRows(problem);
    PackingProblem part;
    part.rows = problem.rows;
    part.columns = static_cast<int>(kept.size());
    part.rowUpper = problem.rowUpper;
    part.columnStarts.push_back(0);
    for (const int j : kept) {
        const ColumnRows rows = RowsOf(problem, j);
        part.rowIndices.insert(part.rowIndices.end(), rows.begin(), rows.end());
        part.columnStarts.push_back(static_cast<int>(part.rowIndices.size()));
        part.columnUpper.push_back(std::min(problem.columnUpper[static_cast<size_t>(j)], bound));
    }
    return part;
}

double Objective(const std::vector<double>& x) {
    double sum = 0;
    for (const double v : x) sum += v;
    return sum;
}

bool KeepsEveryRow(const PackingProblem& problem, const std::vector<double>& x) {
    if (x.size() != static_cast<size_t>(problem.columns)) return false;
    std::vector<double> used(static_cast<size_t>(problem.rows), 0.0);
    for (int j = 0; j < problem.columns; ++j) {
        const double value = x[static_cast<size_t>(j)];
        if (!(value >= 0) || value != std::floor(value) ||
            value > problem.columnUpper[static_cast<size_t>(j)])
            return false;
        for (const int r : RowsOf(problem, j)) used[static_cast<size_t>(r)] += value;
    }
    // Whole values below 2^53 add up exactly in doubles.
    for (int i = 0; i < problem.rows; ++i)
        if (used[static_cast<size_t>(i)] > problem.rowUpper[static_cast<size_t>(i)]) return false;
    return true;
}

namespace {

constexpr size_t kBlock = 8;

// Appends the columns of the 1 cells of one model row to out, in column order; returns the new end.
// out must have room for width + kBlock more entries: every cell of a block writes its column and
// only a 1 advances the end, which avoids a branch per cell (mispredicted half of the time at
// density 0.5). A block of eight 0 cells is skipped with one test, which makes sparse rows cheap.
int* AppendOnes(const int* cells, size_t width, int* out) {
    size_t j = 0;
    for (; j + kBlock <= width; j += kBlock) {
        std::uint64_t words[kBlock / 2];
        std::memcpy(words, cells + j, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) == 0) continue;
        for (size_t k = 0; k < kBlock; ++k) {
            *out = static_cast<int>(j + k);
            out += cells[j + k] != 0;
        }
    }
    for (; j < width; ++j) {
        *out = static_cast<int>(j);
        out += cells[j] != 0;
    }
    return out;
}

}  // namespace

PackingProblem BuildPackingProblem(const OVMathModel& model) {
    const int rows = model.m_nNbOfRows > 0 ? model.m_nNbOfRows : 0;
    const int columns = model.m_nNbOfColumns > 0 ? model.m_nNbOfColumns : 0;
    if (columns == 0) throw SolverError("packing problem: the model has no columns");
    const size_t width = static_cast<size_t>(columns);

    // One pass over the model: the columns of the 1s of every row, row after row. The buffer is
    // sized for a full matrix but left uninitialised, so only the pages that are written cost.
    const size_t capacity = static_cast<size_t>(rows) * width + width + kBlock;
    std::unique_ptr<int[]> byRow(new int[capacity]);
    std::vector<size_t> rowEnd(static_cast<size_t>(rows) + 1, 0);
    int* end = byRow.get();
    for (int i = 0; i < rows; ++i) {
        const int* cells = model.m_ppMatrix[i];
        if (cells != nullptr) end = AppendOnes(cells, width, end);
        rowEnd[static_cast<size_t>(i) + 1] = static_cast<size_t>(end - byRow.get());
    }

    PackingProblem problem;
    problem.columns = columns;
    problem.columnUpper.assign(width, kNoBound);
    std::vector<char> covered(width, 0);
    std::vector<int> count(width + 1, 0);
    std::vector<int> keptRows;
    for (int i = 0; i < rows; ++i) {
        const size_t begin = rowEnd[static_cast<size_t>(i)];
        const size_t stop = rowEnd[static_cast<size_t>(i) + 1];
        const double rightPart = model.m_pRightPart[i];
        if (rightPart < 0.0 && problem.firstNegativeRow < 0) problem.firstNegativeRow = i;
        if (stop - begin == 1 || (stop > begin && rightPart <= 0.0)) {
            // A single 1 bounds its column; a right part 0 holds every column of the row at 0.
            // As bounds, the engine returns those columns at exactly 0, where as a row it left
            // them at its tolerance (1e-12).
            for (size_t k = begin; k < stop; ++k) {
                const size_t j = static_cast<size_t>(byRow[k]);
                covered[j] = 1;
                problem.columnUpper[j] = std::min(problem.columnUpper[j], rightPart);
            }
        } else if (stop - begin > 1) {
            keptRows.push_back(i);
            problem.rowUpper.push_back(rightPart);
            for (size_t k = begin; k < stop; ++k) ++count[static_cast<size_t>(byRow[k])];
        }
    }
    problem.rows = static_cast<int>(keptRows.size());

    // Counting sort of the kept cells by column: starts as running sums, then each cell placed.
    problem.columnStarts.resize(width + 1);
    int total = 0;
    for (size_t j = 0; j < width; ++j) {
        problem.columnStarts[j] = total;
        if (count[j] != 0) covered[j] = 1;
        const int ones = count[j];
        count[j] = total;
        total += ones;
    }
    problem.columnStarts[width] = total;
    problem.rowIndices.resize(static_cast<size_t>(total));
    int* indices = problem.rowIndices.data();
    // The cells go to the columns in bands of kBand columns, all rows per band (each row keeps a
    // cursor): a whole row at once writes to as many pages as there are columns, and on dense
    // models most of those writes miss the address cache (bench/DECISIONS.md#build-bands).
    constexpr int kBand = 256;
    std::vector<size_t> cursor(keptRows.size());
    for (size_t r = 0; r < keptRows.size(); ++r)
        cursor[r] = rowEnd[static_cast<size_t>(keptRows[r])];
    for (int bandEnd = kBand;; bandEnd += kBand) {
        for (size_t r = 0; r < keptRows.size(); ++r) {
            const size_t stop = rowEnd[static_cast<size_t>(keptRows[r]) + 1];
            size_t k = cursor[r];
            for (; k < stop && byRow[k] < bandEnd; ++k)
                indices[count[static_cast<size_t>(byRow[k])]++] = static_cast<int>(r);
            cursor[r] = k;
        }
        if (bandEnd >= columns) break;
    }

    const auto empty = std::find(covered.begin(), covered.end(), 0);
    problem.firstEmptyColumn =
        empty == covered.end() ? -1 : static_cast<int>(empty - covered.begin());
    return problem;
}

}  // namespace orvanta_solver
