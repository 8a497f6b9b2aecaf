#include "KeepRows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace orvanta_solver {

namespace {

// An excess or a room this small relative to the right part is the rounding of the sums
// themselves; it is left alone, so a vector that keeps its rows comes back as it was.
constexpr long double kNegligible = 1e-11L;

long double Negligible(double b) {
    return kNegligible * std::max(1.0L, static_cast<long double>(b));
}

// The largest double at most value - excess, and not below 0.
double Lowered(double value, long double excess) {
    if (excess >= value) return 0.0;
    double lowered = static_cast<double>(value - excess);
    while (lowered > 0 && static_cast<long double>(value) - lowered < excess)
        lowered = std::nextafter(lowered, 0.0);
    return lowered;
}

// A double at most value + room, the nearest to it.
double Raised(double value, long double room) {
    double raised = static_cast<double>(value + room);
    while (static_cast<long double>(raised) - value > room) raised = std::nextafter(raised, value);
    return raised;
}

// The activities of the kept rows under x, and the moves of single values that keep them.
class RowActivities {
public:
    RowActivities(const PackingProblem& problem, std::vector<double>& x)
        : problem_(problem),
          b_(problem.rowUpper),
          x_(x),
          activity_(static_cast<size_t>(problem.rows), 0.0L) {}

    void Sum() {
        std::fill(activity_.begin(), activity_.end(), 0.0L);
        for (int j = 0; j < problem_.columns; ++j)
            for (const int r : RowsOf(problem_, j))
                activity_[static_cast<size_t>(r)] += x_[static_cast<size_t>(j)];
    }

    // Lowers the columns of every row over by more than a negligible excess until it holds;
    // false when no row is.
    bool LowerRowsOver() {
        bool over = false;
        for (size_t i = 0; i < activity_.size(); ++i) {
            if (activity_[i] <= b_[i] + Negligible(b_[i])) continue;
            if (!over && rowColumns_.empty()) IndexRows();
            over = true;
            while (activity_[i] > b_[i]) {
                size_t largest = x_.size();
                for (size_t k = rowStarts_[i]; k < rowStarts_[i + 1]; ++k) {
                    const size_t j = static_cast<size_t>(rowColumns_[k]);
                    if (x_[j] > 0 && (largest == x_.size() || x_[j] > x_[largest])) largest = j;
                }
                if (largest == x_.size()) break;
                Move(largest, Lowered(x_[largest], activity_[i] - b_[i]));
            }
        }
        return over;
    }

    // Raises each column of a kept row into the room its bound and rows leave, where that room
    // is more than negligible.
    void RaiseIntoRoom() {
        for (int j = 0; j < problem_.columns; ++j) {
            const ColumnRows rows = RowsOf(problem_, j);
            if (rows.size() == 0) continue;
            const size_t column = static_cast<size_t>(j);
            const double bound = problem_.columnUpper[column];
            long double room = static_cast<long double>(bound) - x_[column];
            double least = bound;
            for (const int r : rows) {
                const size_t row = static_cast<size_t>(r);
                room = std::min(room, b_[row] - activity_[row]);
                least = std::min(least, b_[row]);
            }
            if (room > Negligible(least)) Move(column, Raised(x_[column], room));
        }
    }

private:
    // The columns of each row, to lower the columns of a row; made once a row is over.
    void IndexRows() {
        rowStarts_.assign(activity_.size() + 1, 0);
        for (const int r : problem_.rowIndices) ++rowStarts_[static_cast<size_t>(r) + 1];
        for (size_t i = 1; i < rowStarts_.size(); ++i) rowStarts_[i] += rowStarts_[i - 1];
        rowColumns_.resize(problem_.rowIndices.size());
        std::vector<size_t> next(rowStarts_.begin(), rowStarts_.end() - 1);
        for (int j = 0; j < problem_.columns; ++j)
            for (const int r : RowsOf(problem_, j)) rowColumns_[next[static_cast<size_t>(r)]++] = j;
    }

    void Move(size_t j, double value) {
        const long double change = static_cast<long double>(value) - x_[j];
        x_[j] = value;
        for (const int r : RowsOf(problem_, static_cast<int>(j)))
            activity_[static_cast<size_t>(r)] += change;
    }

    const PackingProblem& problem_;
    const std::vector<double>& b_;
    std::vector<double>& x_;
    std::vector<long double> activity_;
    std::vector<size_t> rowStarts_;
    std::vector<int> rowColumns_;
};

}  // namespace

void KeepRows(const PackingProblem& problem, std::vector<double>& x) {
    for (size_t j = 0; j < x.size() && j < problem.columnUpper.size(); ++j)
        x[j] = std::isnan(x[j]) ? 0.0 : std::clamp(x[j], 0.0, problem.columnUpper[j]);
    RowActivities rows(problem, x);
    // A lowering tracks the activities as it goes; summing them again checks it, and a row that
    // the tracking's own rounding left over is lowered on the next pass. The raise starts from
    // the activities of a pass that found no row over.
    constexpr int kPasses = 4;
    bool lowered = false;
    bool fresh = false;
    for (int pass = 0; pass < kPasses && !fresh; ++pass) {
        rows.Sum();
        fresh = !rows.LowerRowsOver();
        lowered = lowered || !fresh;
    }
    if (!lowered) return;
    if (!fresh) rows.Sum();
    rows.RaiseIntoRoom();
}

}  // namespace orvanta_solver
