// The conflicts between the columns of a packing problem and the cliques they form. The right
// parts are whole, so two columns can both take 1 unless they share a row of right part 1: those
// rows are the cliques of the conflict graph, every pair in one of them an edge. Grown into
// maximal cliques, with the rows that a clique holds dropped, they give the same whole solutions
// and a tighter LP (an edge row x_i + x_j <= 1 leaves the LP at 1/2 everywhere, a clique of k
// columns at 1/k). Engine-free: the integer search hands the rows to the engine.
#ifndef ORVANTA_SOLVER_CLIQUES_H
#define ORVANTA_SOLVER_CLIQUES_H

#include <vector>

#include "PackingProblem.h"

namespace orvanta_solver {

// The conflict graph of a problem, held as its rows of right part 1 (each a clique of it) and, per
// column, the rows that hold it; an edge is never stored on its own.
class ConflictGraph {
public:
    explicit ConflictGraph(const PackingProblem& problem);

    // No row of right part 1: no two columns conflict, and nothing here changes the problem.
    bool Empty() const { return rowColumns_.empty(); }
    int Columns() const { return columns_; }
    // The rows of right part 1, in the problem's row order, and the problem's index of each.
    int Rows() const { return static_cast<int>(rowIndex_.size()); }
    int RowIndex(int row) const { return rowIndex_[static_cast<size_t>(row)]; }
    const std::vector<int>& RowColumns(int row) const {
        return rowColumns_[static_cast<size_t>(row)];
    }
    // Whether columns a and b (a != b) share a row of right part 1.
    bool Conflict(int a, int b) const;
    // The number of (column, row) pairs that j's rows of right part 1 hold besides j: its degree
    // when the rows are edges, an upper bound on it otherwise.
    long long Weight(int j) const { return weight_[static_cast<size_t>(j)]; }
    // The rows of right part 1 that hold column j, in increasing order.
    const std::vector<int>& RowsOf(int j) const { return columnRows_[static_cast<size_t>(j)]; }

private:
    int columns_ = 0;
    std::vector<int> rowIndex_;
    std::vector<std::vector<int>> rowColumns_;   // each in increasing column order
    std::vector<std::vector<int>> columnRows_;   // per column, indices into rowColumns_
    std::vector<long long> weight_;
};

// What StrengthenCliques did.
struct CliqueCounts {
    int rows = 0;     // rows of right part 1 in the problem
    int cliques = 0;  // clique rows in the result
    int grown = 0;    // of them, rows that took columns beyond the row they grew from
    int dropped = 0;  // rows of right part 1 that a clique of the result holds (and is not)
};

// The problem with each row of right part 1 (of at most mostGrown columns) grown into a maximal
// clique of its conflict graph, greedily: the candidates with the most conflicts first, then the
// lower column. Cliques that come out twice are kept once, and a longer row that one of them holds
// is dropped. Each clique takes the place of the row it grew from; the other rows stay where they
// are. The same whole solutions, the same columns and bounds; a problem whose rows of right part 1
// are all maximal cliques already (or that has none) comes back as it is.
PackingProblem StrengthenCliques(const PackingProblem& problem, const ConflictGraph& graph,
                                 int mostGrown = 256, CliqueCounts* counts = nullptr);

// Cliques of the conflict graph over which the values x (one per column) sum to more than 1 +
// 1e-4, at most `most` of them, each in increasing column order and maximal: grown from every
// column whose value lies strictly between 0 and 1 (the larger values first, then the lower
// column), the candidates of larger value, then of more conflicts, first. No clique comes twice.
std::vector<std::vector<int>> ViolatedCliques(const ConflictGraph& graph, const double* x,
                                              int most);

// The problem with the given rows (columns in increasing order) added after its own, each of
// right part 1.
PackingProblem WithCliqueRows(const PackingProblem& problem,
                              const std::vector<std::vector<int>>& rows);

// The rows of a problem whose rows all have right part 1 that a tree search may leave out of its
// LP: those slack at `activity` (the root LP's row activities, one per row) whose every pair of
// columns another row kept holds too. The rows kept are those at 1, then, longest first, each slack
// row that holds a pair no row kept so far holds; so the whole solutions stay the same and the
// root LP's optimum stays optimal; a column that no row kept holds keeps the longest that holds it,
// for its bound of 1. In increasing order; none where a row's right part is not 1 or
// the problem has more than mostColumns columns (the pairs are held as a bit per pair).
std::vector<int> RowsBeyondCover(const PackingProblem& problem,
                                 const std::vector<double>& activity, int mostColumns = 4096);

}  // namespace orvanta_solver

#endif
