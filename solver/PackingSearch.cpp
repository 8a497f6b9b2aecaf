#include "PackingSearch.h"

#include <OsiSolverInterface.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace orvanta_solver {

namespace {

// An LP value this close below a whole number counts as that number (the engine's tolerance).
constexpr double kWhole = 1e-7;

// Diving raises this share of the fractional columns per LP solve (at least one): about as good
// an incumbent as one column per solve for far fewer solves (bench/RESULTS.md).
constexpr double kDiveShare = 0.05;

// Diving stops after this many LP solves; FloorAndFill completes whatever it has fixed by then.
constexpr int kDiveRounds = 200;

// Fractional parts that differ by the engine's noise only are ties, settled by column order, so
// that the incumbent does not hang on the last digits of the LP solution.
double FractionalKey(double part) { return std::round(part * 1e6); }

// The kept rows of each column, read from the column-major form.
struct Rows {
    const PackingProblem& problem;
    const int* begin(int j) const {
        return problem.rowIndices.data() + problem.columnStarts[static_cast<size_t>(j)];
    }
    const int* end(int j) const {
        return problem.rowIndices.data() + problem.columnStarts[static_cast<size_t>(j) + 1];
    }
    // How far column j can rise from `value` within its bound and the room of its rows.
    double Headroom(int j, double value, const std::vector<double>& room) const {
        double least = problem.columnUpper[static_cast<size_t>(j)] - value;
        for (const int* r = begin(j); r != end(j); ++r)
            least = std::min(least, room[static_cast<size_t>(*r)]);
        return least;
    }
    void Take(int j, double amount, std::vector<double>& room) const {
        for (const int* r = begin(j); r != end(j); ++r) room[static_cast<size_t>(*r)] -= amount;
    }
};

}  // namespace

PackingProblem ColumnsInRows(const PackingProblem& problem, double bound, std::vector<int>& kept) {
    PackingProblem part;
    part.rows = problem.rows;
    part.rowUpper = problem.rowUpper;
    part.columnStarts.push_back(0);
    kept.clear();
    for (int j = 0; j < problem.columns; ++j) {
        const int begin = problem.columnStarts[static_cast<size_t>(j)];
        const int end = problem.columnStarts[static_cast<size_t>(j) + 1];
        if (begin == end) continue;
        kept.push_back(j);
        part.rowIndices.insert(part.rowIndices.end(), problem.rowIndices.begin() + begin,
                               problem.rowIndices.begin() + end);
        part.columnStarts.push_back(static_cast<int>(part.rowIndices.size()));
        part.columnUpper.push_back(std::min(problem.columnUpper[static_cast<size_t>(j)], bound));
    }
    part.columns = static_cast<int>(kept.size());
    return part;
}

std::vector<double> FloorAndFill(const PackingProblem& problem, const double* x) {
    const Rows rows{problem};
    const size_t columns = static_cast<size_t>(problem.columns);
    std::vector<double> value(columns);
    std::vector<double> room(problem.rowUpper);
    std::vector<std::pair<double, int>> order(columns);
    for (size_t j = 0; j < columns; ++j) {
        const double floored = std::floor(x[j] + kWhole);
        value[j] = std::max(0.0, std::min(floored, problem.columnUpper[j]));
        rows.Take(static_cast<int>(j), value[j], room);
        order[j] = {-FractionalKey(x[j] - floored), static_cast<int>(j)};
    }
    // The tolerance can carry a row a unit over its right part; lowering its columns mends it.
    for (int j = 0; j < problem.columns; ++j) {
        double over = 0;
        for (const int* r = rows.begin(j); r != rows.end(j); ++r)
            over = std::max(over, -room[static_cast<size_t>(*r)]);
        const double lower = std::min(over, value[static_cast<size_t>(j)]);
        if (lower <= 0) continue;
        value[static_cast<size_t>(j)] -= lower;
        rows.Take(j, -lower, room);
    }
    std::sort(order.begin(), order.end());
    for (const auto& entry : order) {
        const int j = entry.second;
        const double step = rows.Headroom(j, value[static_cast<size_t>(j)], room);
        if (step < 1) continue;
        value[static_cast<size_t>(j)] += step;
        rows.Take(j, step, room);
    }
    return value;
}

std::vector<double> Dive(const PackingProblem& problem, OsiSolverInterface& lp) {
    const Rows rows{problem};
    const size_t columns = static_cast<size_t>(problem.columns);
    std::vector<double> lower(columns, 0.0);
    std::vector<std::pair<double, int>> fractional;
    for (int round = 0; round < kDiveRounds && lp.isProvenOptimal(); ++round) {
        const double* x = lp.getColSolution();
        std::vector<double> room(problem.rowUpper);
        fractional.clear();
        for (size_t j = 0; j < columns; ++j) {
            const double floored = std::min(std::floor(x[j] + kWhole), problem.columnUpper[j]);
            lower[j] = std::max(lower[j], floored);
            rows.Take(static_cast<int>(j), lower[j], room);
            const double part = x[j] - lower[j];
            if (part > kWhole) fractional.emplace_back(-FractionalKey(part), static_cast<int>(j));
        }
        if (fractional.empty()) break;
        std::sort(fractional.begin(), fractional.end());
        const double share = kDiveShare * static_cast<double>(fractional.size());
        const size_t want = std::max<size_t>(1, static_cast<size_t>(share));
        size_t raised = 0;
        for (const auto& entry : fractional) {
            if (raised == want) break;
            const int j = entry.second;
            if (rows.Headroom(j, lower[static_cast<size_t>(j)], room) < 1) continue;
            lower[static_cast<size_t>(j)] += 1;
            rows.Take(j, 1, room);
            ++raised;
        }
        if (raised == 0) break;
        for (int j = 0; j < problem.columns; ++j) lp.setColLower(j, lower[static_cast<size_t>(j)]);
        lp.resolve();
    }
    return FloorAndFill(problem, lower.data());
}

double Objective(const std::vector<double>& x) {
    double sum = 0;
    for (const double v : x) sum += v;
    return sum;
}

}  // namespace orvanta_solver
