#include "Cliques.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

namespace orvanta_solver {

namespace {

// A clique's LP values must exceed 1 by this much to be worth a row: the simplex leaves rows over
// their right parts by its tolerance (1e-7), and a cut of less moves the bound by nothing.
constexpr long double kViolation = 1e-4L;

// Grows cliques of a conflict graph greedily; its marks last across calls so that each costs
// only the rows of the columns it touches.
class Grower {
public:
    explicit Grower(const ConflictGraph& graph)
        : graph_(graph), mark_(static_cast<size_t>(graph.Columns()), 0) {}

    // The clique `members` grown until no column conflicts with all of it: the candidates in the
    // order `before` gives them, each taken when it conflicts with every column taken so far.
    // The result is in increasing column order.
    template <class Before>
    std::vector<int> Grow(std::vector<int> members, const Before& before) {
        int pivot = members.front();
        for (const int j : members)
            if (graph_.Weight(j) < graph_.Weight(pivot) ||
                (graph_.Weight(j) == graph_.Weight(pivot) && j < pivot))
                pivot = j;
        std::vector<int> candidates = Neighbours(pivot, members);
        for (const int j : members)
            if (j != pivot) Keep(candidates, j);
        std::sort(candidates.begin(), candidates.end(), before);
        while (!candidates.empty()) {
            const int next = candidates.front();
            members.push_back(next);
            candidates.erase(candidates.begin());
            Keep(candidates, next);
        }
        std::sort(members.begin(), members.end());
        return members;
    }

private:
    // The columns that share a row of right part 1 with j, but for `members`.
    std::vector<int> Neighbours(int j, const std::vector<int>& members) {
        ++stamp_;
        for (const int m : members) mark_[static_cast<size_t>(m)] = stamp_;
        std::vector<int> out;
        for (const int row : graph_.RowsOf(j))
            for (const int c : graph_.RowColumns(row))
                if (mark_[static_cast<size_t>(c)] != stamp_) {
                    mark_[static_cast<size_t>(c)] = stamp_;
                    out.push_back(c);
                }
        return out;
    }

    // Leaves in candidates, in their order, the columns that conflict with j.
    void Keep(std::vector<int>& candidates, int j) {
        if (candidates.empty()) return;
        ++stamp_;
        for (const int row : graph_.RowsOf(j))
            for (const int c : graph_.RowColumns(row)) mark_[static_cast<size_t>(c)] = stamp_;
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [this, j](int c) {
                                            return c == j ||
                                                   mark_[static_cast<size_t>(c)] != stamp_;
                                        }),
                         candidates.end());
    }

    const ConflictGraph& graph_;
    std::vector<std::uint64_t> mark_;
    std::uint64_t stamp_ = 0;
};

// The columns of every row of the problem, in increasing order.
std::vector<std::vector<int>> RowLists(const PackingProblem& problem) {
    std::vector<std::vector<int>> rows(static_cast<size_t>(problem.rows));
    for (int j = 0; j < problem.columns; ++j)
        for (const int r : orvanta_solver::RowsOf(problem, j))
            rows[static_cast<size_t>(r)].push_back(j);
    return rows;
}

// The problem of these rows over the columns and bounds of `like`.
PackingProblem FromRows(const PackingProblem& like, const std::vector<std::vector<int>>& rows,
                        const std::vector<double>& rowUpper) {
    PackingProblem out;
    out.rows = static_cast<int>(rows.size());
    out.columns = like.columns;
    out.rowUpper = rowUpper;
    out.columnUpper = like.columnUpper;
    out.firstEmptyColumn = like.firstEmptyColumn;
    out.firstNegativeRow = like.firstNegativeRow;
    std::vector<int> count(static_cast<size_t>(like.columns) + 1, 0);
    for (const std::vector<int>& row : rows)
        for (const int j : row) ++count[static_cast<size_t>(j) + 1];
    for (size_t j = 1; j < count.size(); ++j) count[j] += count[j - 1];
    out.columnStarts = count;
    out.rowIndices.resize(static_cast<size_t>(count.back()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (const int j : rows[r])
            out.rowIndices[static_cast<size_t>(count[static_cast<size_t>(j)]++)] =
                static_cast<int>(r);
    return out;
}

}  // namespace

ConflictGraph::ConflictGraph(const PackingProblem& problem)
    : columns_(problem.columns),
      columnRows_(static_cast<size_t>(problem.columns)),
      weight_(static_cast<size_t>(problem.columns), 0) {
    // Whole right parts: below 2, a row admits at most one column at 1.
    std::vector<int> position(static_cast<size_t>(problem.rows), -1);
    for (int i = 0; i < problem.rows; ++i)
        if (problem.rowUpper[static_cast<size_t>(i)] < 2) {
            position[static_cast<size_t>(i)] = static_cast<int>(rowIndex_.size());
            rowIndex_.push_back(i);
        }
    rowColumns_.resize(rowIndex_.size());
    for (int j = 0; j < problem.columns; ++j)
        for (const int r : orvanta_solver::RowsOf(problem, j))
            if (const int p = position[static_cast<size_t>(r)]; p >= 0) {
                rowColumns_[static_cast<size_t>(p)].push_back(j);
                columnRows_[static_cast<size_t>(j)].push_back(p);
            }
    for (int j = 0; j < problem.columns; ++j)
        for (const int p : columnRows_[static_cast<size_t>(j)])
            weight_[static_cast<size_t>(j)] +=
                static_cast<long long>(rowColumns_[static_cast<size_t>(p)].size()) - 1;
}

bool ConflictGraph::Conflict(int a, int b) const {
    const std::vector<int>& first = columnRows_[static_cast<size_t>(a)];
    const std::vector<int>& second = columnRows_[static_cast<size_t>(b)];
    auto i = first.begin();
    auto k = second.begin();
    while (i != first.end() && k != second.end()) {
        if (*i == *k) return true;
        if (*i < *k) ++i;
        else ++k;
    }
    return false;
}

PackingProblem StrengthenCliques(const PackingProblem& problem, const ConflictGraph& graph,
                                 int mostGrown, CliqueCounts* counts) {
    CliqueCounts tally;
    tally.rows = graph.Rows();
    if (graph.Empty()) {
        if (counts != nullptr) *counts = tally;
        return problem;
    }
    Grower grower(graph);
    const auto moreConflicts = [&graph](int a, int b) {
        return graph.Weight(a) != graph.Weight(b) ? graph.Weight(a) > graph.Weight(b) : a < b;
    };
    // One entry per row of right part 1: its clique, empty where the row is dropped.
    std::vector<std::vector<int>> cliques(static_cast<size_t>(graph.Rows()));
    std::vector<int> longRows;
    for (int r = 0; r < graph.Rows(); ++r) {
        const std::vector<int>& row = graph.RowColumns(r);
        if (static_cast<int>(row.size()) > mostGrown) {
            longRows.push_back(r);
            continue;
        }
        cliques[static_cast<size_t>(r)] = grower.Grow(row, moreConflicts);
        if (cliques[static_cast<size_t>(r)].size() > row.size()) ++tally.grown;
    }
    // The first row to give a clique carries it; a later one that gives it again is dropped.
    std::set<std::vector<int>> carried;
    for (std::vector<int>& clique : cliques)
        if (!clique.empty() && !carried.insert(clique).second) clique.clear();
    // A long row that a clique holds is dropped; the others stay as they are.
    std::vector<std::vector<int>> cliquesOf(static_cast<size_t>(graph.Columns()));
    for (size_t k = 0; k < cliques.size(); ++k)
        for (const int j : cliques[k])
            cliquesOf[static_cast<size_t>(j)].push_back(static_cast<int>(k));
    std::vector<char> inRow(static_cast<size_t>(graph.Columns()), 0);
    for (const int r : longRows) {
        const std::vector<int>& row = graph.RowColumns(r);
        for (const int j : row) inRow[static_cast<size_t>(j)] = 1;
        bool held = false;
        for (const int k : cliquesOf[static_cast<size_t>(row.front())]) {
            const std::vector<int>& clique = cliques[static_cast<size_t>(k)];
            size_t common = 0;
            for (const int j : clique) common += inRow[static_cast<size_t>(j)] != 0;
            if (common == row.size()) {
                held = true;
                break;
            }
        }
        for (const int j : row) inRow[static_cast<size_t>(j)] = 0;
        if (!held && carried.insert(row).second) cliques[static_cast<size_t>(r)] = row;
    }
    for (int r = 0; r < graph.Rows(); ++r)
        if (cliques[static_cast<size_t>(r)] != graph.RowColumns(r)) ++tally.dropped;
    if (counts != nullptr) *counts = tally;
    if (tally.dropped == 0) {
        // Every row of right part 1 is its own clique: the problem as it is, row for row.
        if (counts != nullptr) counts->cliques = tally.rows;
        return problem;
    }

    // Each clique takes the place of the row it grew from, so that a problem whose rows are all
    // maximal cliques already comes out as it went in, row for row.
    std::vector<std::vector<int>> rows = RowLists(problem);
    std::vector<int> conflictRow(static_cast<size_t>(problem.rows), -1);
    for (int r = 0; r < graph.Rows(); ++r) conflictRow[static_cast<size_t>(graph.RowIndex(r))] = r;
    std::vector<std::vector<int>> kept;
    std::vector<double> upper;
    for (int i = 0; i < problem.rows; ++i) {
        const int r = conflictRow[static_cast<size_t>(i)];
        if (r < 0) {
            kept.push_back(std::move(rows[static_cast<size_t>(i)]));
            upper.push_back(problem.rowUpper[static_cast<size_t>(i)]);
            continue;
        }
        std::vector<int>& clique = cliques[static_cast<size_t>(r)];
        if (clique.empty()) continue;
        // A row whose clique is itself keeps its right part (1, or below it).
        const bool same = clique == graph.RowColumns(r);
        upper.push_back(same ? problem.rowUpper[static_cast<size_t>(i)] : 1.0);
        kept.push_back(std::move(clique));
        ++tally.cliques;
    }
    if (counts != nullptr) *counts = tally;
    return FromRows(problem, kept, upper);
}

std::vector<std::vector<int>> ViolatedCliques(const ConflictGraph& graph, const double* x,
                                              int most) {
    std::vector<std::vector<int>> found;
    if (graph.Empty() || most <= 0) return found;
    const auto value = [x](int j) { return x[j]; };
    std::vector<int> seeds;
    for (int j = 0; j < graph.Columns(); ++j)
        if (x[j] > 1e-6 && x[j] < 1 - 1e-6 && !graph.RowsOf(j).empty()) seeds.push_back(j);
    const auto larger = [&](int a, int b) {
        if (value(a) != value(b)) return value(a) > value(b);
        if (graph.Weight(a) != graph.Weight(b)) return graph.Weight(a) > graph.Weight(b);
        return a < b;
    };
    std::sort(seeds.begin(), seeds.end(), larger);
    Grower grower(graph);
    std::set<std::vector<int>> seen;
    for (const int seed : seeds) {
        std::vector<int> clique = grower.Grow({seed}, larger);
        long double sum = 0;
        for (const int j : clique) sum += x[j];
        if (sum <= 1 + kViolation || !seen.insert(clique).second) continue;
        found.push_back(std::move(clique));
        if (static_cast<int>(found.size()) == most) break;
    }
    return found;
}

PackingProblem WithCliqueRows(const PackingProblem& problem,
                              const std::vector<std::vector<int>>& rows) {
    std::vector<std::vector<int>> all = RowLists(problem);
    std::vector<double> upper = problem.rowUpper;
    for (const std::vector<int>& row : rows) {
        all.push_back(row);
        upper.push_back(1.0);
    }
    return FromRows(problem, all, upper);
}

std::vector<int> RowsBeyondCover(const PackingProblem& problem,
                                 const std::vector<double>& activity, int mostColumns) {
    // A row within this of its right part is at it.
    constexpr double kAtOne = 1e-7;
    std::vector<int> out;
    const size_t rows = static_cast<size_t>(problem.rows);
    if (problem.columns > mostColumns || activity.size() != rows ||
        std::any_of(problem.rowUpper.begin(), problem.rowUpper.end(),
                    [](double b) { return b != 1.0; }))
        return out;
    const std::vector<std::vector<int>> lists = RowLists(problem);
    std::vector<int> order;
    order.reserve(rows);
    for (size_t i = 0; i < rows; ++i)
        if (activity[i] < 1.0 - kAtOne) order.push_back(static_cast<int>(i));
    std::stable_sort(order.begin(), order.end(), [&lists](int a, int b) {
        return lists[static_cast<size_t>(a)].size() > lists[static_cast<size_t>(b)].size();
    });
    const size_t n = static_cast<size_t>(problem.columns);
    std::vector<bool> held(n * n, false);  // the pair (a, b), a < b, at a * n + b; (j, j): j
    const auto hold = [&held, n](const std::vector<int>& row) {
        for (size_t a = 0; a < row.size(); ++a)
            for (size_t b = a; b < row.size(); ++b)
                held[static_cast<size_t>(row[a]) * n + static_cast<size_t>(row[b])] = true;
    };
    for (size_t i = 0; i < rows; ++i)
        if (activity[i] >= 1.0 - kAtOne) hold(lists[i]);
    for (const int i : order) {
        const std::vector<int>& row = lists[static_cast<size_t>(i)];
        bool needed = false;
        for (size_t a = 0; a < row.size() && !needed; ++a)
            for (size_t b = a; b < row.size() && !needed; ++b)
                needed = !held[static_cast<size_t>(row[a]) * n + static_cast<size_t>(row[b])];
        if (needed)
            hold(row);
        else
            out.push_back(i);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace orvanta_solver
