#include "Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace orvanta_solver {

namespace {

// An LP value this close below a whole number counts as that number (the engine's tolerance).
constexpr double kWhole = 1e-7;

// Fractional parts that differ by the engine's noise only are ties, settled by column order, so
// that the incumbent does not hang on the last digits of the LP solution.
double FractionalKey(double part) { return std::round(part * 1e6); }

// How far column j can rise from `value` within its bound and the room of its rows.
double Headroom(const PackingProblem& problem, int j, double value,
                const std::vector<double>& room) {
    double least = problem.columnUpper[static_cast<size_t>(j)] - value;
    for (const int r : RowsOf(problem, j)) least = std::min(least, room[static_cast<size_t>(r)]);
    return least;
}

void Take(const PackingProblem& problem, int j, double amount, std::vector<double>& room) {
    for (const int r : RowsOf(problem, j)) room[static_cast<size_t>(r)] -= amount;
}

}  // namespace

std::vector<double> FloorAndFill(const PackingProblem& problem, const double* x) {
    const size_t columns = static_cast<size_t>(problem.columns);
    std::vector<double> value(columns);
    std::vector<double> room(problem.rowUpper);
    std::vector<std::pair<double, int>> order(columns);
    for (size_t j = 0; j < columns; ++j) {
        const double floored = std::floor(x[j] + kWhole);
        value[j] = std::max(0.0, std::min(floored, problem.columnUpper[j]));
        Take(problem, static_cast<int>(j), value[j], room);
        order[j] = {-FractionalKey(x[j] - floored), static_cast<int>(j)};
    }
    // The tolerance can carry a row a unit over its right part; lowering its columns mends it.
    for (int j = 0; j < problem.columns; ++j) {
        double over = 0;
        for (const int r : RowsOf(problem, j)) over = std::max(over, -room[static_cast<size_t>(r)]);
        const double lower = std::min(over, value[static_cast<size_t>(j)]);
        if (lower <= 0) continue;
        value[static_cast<size_t>(j)] -= lower;
        Take(problem, j, -lower, room);
    }
    std::sort(order.begin(), order.end());
    for (const auto& entry : order) {
        const int j = entry.second;
        const double step = Headroom(problem, j, value[static_cast<size_t>(j)], room);
        if (step < 1) continue;
        value[static_cast<size_t>(j)] += step;
        Take(problem, j, step, room);
    }
    return value;
}

std::vector<double> Dive(const PackingProblem& problem, DiveLp& lp,
                         const SearchSettings& settings) {
    const size_t columns = static_cast<size_t>(problem.columns);
    std::vector<double> lower(columns, 0.0);
    std::vector<std::pair<double, int>> fractional;
    for (long long round = 0; round < settings.diveRounds && lp.Optimal(); ++round) {
        const double* x = lp.Values();
        std::vector<double> room(problem.rowUpper);
        fractional.clear();
        for (size_t j = 0; j < columns; ++j) {
            const double floored = std::min(std::floor(x[j] + kWhole), problem.columnUpper[j]);
            lower[j] = std::max(lower[j], floored);
            Take(problem, static_cast<int>(j), lower[j], room);
            const double part = x[j] - lower[j];
            if (part > kWhole) fractional.emplace_back(-FractionalKey(part), static_cast<int>(j));
        }
        if (fractional.empty()) break;
        std::sort(fractional.begin(), fractional.end());
        const double share = settings.diveShare * static_cast<double>(fractional.size());
        const size_t want = std::max<size_t>(1, static_cast<size_t>(share));
        size_t raised = 0;
        for (const auto& entry : fractional) {
            if (raised == want) break;
            const int j = entry.second;
            if (Headroom(problem, j, lower[static_cast<size_t>(j)], room) < 1) continue;
            lower[static_cast<size_t>(j)] += 1;
            Take(problem, j, 1, room);
            ++raised;
        }
        if (raised == 0) break;
        lp.Resolve(lower);
    }
    return FloorAndFill(problem, lower.data());
}

bool CliqueRowsOnly(const PackingProblem& problem) {
    return problem.rows > 0 && std::all_of(problem.rowUpper.begin(), problem.rowUpper.end(),
                                           [](double b) { return b == 1; });
}

std::vector<double> CliqueDive(const PackingProblem& problem, FixingLp& lp, double least,
                               double enough, long long most) {
    const size_t columns = static_cast<size_t>(problem.columns);
    std::vector<double> lower(columns, 0.0);
    std::vector<double> upper(columns);
    for (size_t j = 0; j < columns; ++j) upper[j] = std::min(problem.columnUpper[j], 1.0);
    std::vector<double> best;
    double target = least;
    // The columns fixed so far, in order, each with whether it is fixed to 1 (and may still go to
    // 0 where the LP falls below the target below it).
    std::vector<std::pair<int, bool>> fixed;
    for (long long solves = 0; solves <= most; ++solves) {
        const bool optimal = lp.Optimal();
        const double* x = optimal ? lp.Values() : nullptr;
        double objective = 0;
        for (size_t j = 0; optimal && j < columns; ++j) objective += x[j];
        int pick = -1;
        double key = 0;
        for (size_t j = 0; optimal && j < columns; ++j) {
            if (x[j] <= kWhole || x[j] > 1 - kWhole) continue;
            const double k = FractionalKey(x[j]);
            if (pick < 0 || k > key) {
                pick = static_cast<int>(j);
                key = k;
            }
        }
        bool below = !optimal || objective < target - 1e-6;
        if (!below && pick < 0) {
            // A whole LP solution of at least the target: kept, and the search goes on for one
            // more from the last column fixed to 1.
            best = FloorAndFill(problem, x);
            const double sum = Objective(best);
            if (sum >= enough) return best;
            target = sum + 1;
            below = true;
        }
        if (solves == most) break;
        if (below) {
            while (!fixed.empty() && !fixed.back().second) {
                const size_t j = static_cast<size_t>(fixed.back().first);
                upper[j] = std::min(problem.columnUpper[j], 1.0);
                fixed.pop_back();
            }
            if (fixed.empty()) break;
            const size_t j = static_cast<size_t>(fixed.back().first);
            fixed.back().second = false;
            lower[j] = 0;
            upper[j] = 0;
        } else {
            lower[static_cast<size_t>(pick)] = 1;
            fixed.emplace_back(pick, true);
        }
        lp.Resolve(lower, upper);
    }
    return best;
}

}  // namespace orvanta_solver
