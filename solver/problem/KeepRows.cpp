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

// The activities of the kept rows under x, summed in long double once and then kept up to date
// by every move of a value (each change is a difference of two doubles, so the activities stay
// within a few units of the 64-bit mantissa of the sums).
class RowActivities {
public:
    RowActivities(const PackingProblem& problem, std::vector<double>& x)
        : problem_(problem), b_(problem.rowUpper), x_(x),
          activity_(static_cast<size_t>(problem.rows), 0.0L) {
        // Most columns of an LP optimum are 0; they add nothing.
        for (int j = 0; j < problem.columns; ++j)
            if (x[static_cast<size_t>(j)] != 0)
                for (const int r : RowsOf(problem, j))
                    activity_[static_cast<size_t>(r)] += x[static_cast<size_t>(j)];
    }

    // Lowers the columns of every row over by more than a negligible excess until it holds;
    // false when no row is.
    bool LowerRowsOver() {
        std::vector<char> over(activity_.size(), 0);
        bool any = false;
        for (size_t i = 0; i < activity_.size(); ++i) {
            over[i] = activity_[i] > b_[i] + Negligible(b_[i]) ? 1 : 0;
            any = any || over[i] != 0;
        }
        if (!any) return false;
        // The columns above 0 in each row over: the only ones a lowering can take from.
        std::vector<std::vector<size_t>> columns(activity_.size());
        for (int j = 0; j < problem_.columns; ++j)
            if (x_[static_cast<size_t>(j)] > 0)
                for (const int r : RowsOf(problem_, j))
                    if (over[static_cast<size_t>(r)])
                        columns[static_cast<size_t>(r)].push_back(static_cast<size_t>(j));
        for (size_t i = 0; i < activity_.size(); ++i) {
            while (over[i] && activity_[i] > b_[i]) {
                size_t largest = x_.size();
                for (const size_t j : columns[i])
                    if (x_[j] > 0 && (largest == x_.size() || x_[j] > x_[largest])) largest = j;
                if (largest == x_.size()) break;
                Move(largest, Lowered(x_[largest], activity_[i] - b_[i]));
            }
        }
        return true;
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
                // The room only shrinks: a full row ends the look (most rows of an optimum are).
                if (room <= 0) break;
            }
            if (room > Negligible(least)) Move(column, Raised(x_[column], room));
        }
    }

private:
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
};

}  // namespace

void KeepRows(const PackingProblem& problem, std::vector<double>& x) {
    for (size_t j = 0; j < x.size() && j < problem.columnUpper.size(); ++j)
        x[j] = std::isnan(x[j]) ? 0.0 : std::clamp(x[j], 0.0, problem.columnUpper[j]);
    RowActivities rows(problem, x);
    if (rows.LowerRowsOver()) rows.RaiseIntoRoom();
}

}  // namespace orvanta_solver
