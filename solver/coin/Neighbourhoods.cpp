#include "Neighbourhoods.h"

#include <CbcModel.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "CbcRun.h"
#include "Rounding.h"
#include "Splitmix.h"
#include "WatchHandlers.h"

namespace orvanta_solver {

namespace {

// A value this close to the LP value agrees with it (the engine's tolerance).
constexpr double kAgree = 1e-6;

// The room each row has left under x.
std::vector<double> Room(const PackingProblem& problem, const std::vector<double>& x) {
    std::vector<double> room(problem.rowUpper);
    for (int j = 0; j < problem.columns; ++j)
        for (const int r : RowsOf(problem, j))
            room[static_cast<size_t>(r)] -= x[static_cast<size_t>(j)];
    return room;
}

// The best values of the free columns within the room that x leaves them, if their sum beats
// theirs in x; empty otherwise.
std::vector<double> SearchFree(const PackingProblem& problem, const std::vector<double>& x,
                               const std::vector<int>& free, long long nodes, SolveWatch& watch,
                               const SearchSettings& settings) {
    const std::vector<double> room = Room(problem, x);
    // The rows that the free columns touch, numbered anew, with the room the free columns have.
    std::vector<int> rowOf(static_cast<size_t>(problem.rows), -1);
    std::vector<int> rows;
    std::vector<int> starts{0};
    std::vector<int> cells;
    double current = 0;
    for (const int j : free) {
        current += x[static_cast<size_t>(j)];
        for (const int r : RowsOf(problem, j)) {
            if (rowOf[static_cast<size_t>(r)] < 0) {
                rowOf[static_cast<size_t>(r)] = static_cast<int>(rows.size());
                rows.push_back(r);
            }
            cells.push_back(rowOf[static_cast<size_t>(r)]);
        }
        starts.push_back(static_cast<int>(cells.size()));
    }
    std::vector<double> capacity(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) capacity[i] = room[static_cast<size_t>(rows[i])];
    for (size_t f = 0; f < free.size(); ++f)
        for (int k = starts[f]; k < starts[f + 1]; ++k)
            capacity[static_cast<size_t>(cells[static_cast<size_t>(k)])] +=
                x[static_cast<size_t>(free[f])];

    const size_t n = free.size();
    const std::vector<double> ones(cells.size(), 1.0);
    const std::vector<double> lower(n, 0.0);
    std::vector<double> upper(n);
    for (size_t f = 0; f < n; ++f) upper[f] = problem.columnUpper[static_cast<size_t>(free[f])];
    const std::vector<double> objective(n, 1.0);
    CbcRun run(std::make_unique<OsiClpSolverInterface>(), nullptr);
    OsiClpSolverInterface& lp = run.Lp();
    lp.loadProblem(static_cast<int>(n), static_cast<int>(rows.size()), starts.data(), cells.data(),
                   ones.data(), lower.data(), upper.data(), objective.data(), nullptr,
                   capacity.data());
    // Its simplex, and the copies that the search makes, ask the watch at every iteration: a
    // node of a search beside the main one can take long.
    Watch(*lp.getModelPtr(), watch);
    lp.setObjSense(-1.0);
    for (int f = 0; f < static_cast<int>(n); ++f) lp.setInteger(f);
    lp.initialSolve();
    // A neighbourhood whose relaxation cannot gain a whole unit has nothing to offer.
    if (!lp.isProvenOptimal() || lp.getObjValue() < current + 1 - kAgree) return {};

    const double* found = run.Search([&](CbcModel& model) {
        // Only a watched solve needs the handler (the engine frees its old one before it copies
        // the new one, so a failed copy would leave it half done).
        if (watch.Watches()) {
            const CbcStopHandler stop(watch);
            model.passInEventHandler(&stop);
        }
        KeepWorkRegions(model, settings);
        model.setMaximumNodes(static_cast<int>(std::min<long long>(nodes, INT_MAX)));
        AskAtLeast(model, current + 1);
    });
    if (found == nullptr) return {};
    return std::vector<double>(found, found + n);
}

}  // namespace

std::vector<double> SearchNeighbourhood(const PackingProblem& problem, const std::vector<double>& x,
                                        const double* lpValues, const Neighbourhood& where,
                                        SolveWatch& watch, const SearchSettings& settings) {
    Splitmix sequence(where.seed);
    std::vector<int> free;
    for (int j = 0; j < problem.columns; ++j) {
        const bool picked = where.extraShare > 0 && sequence.Uniform() < where.extraShare;
        if (picked || std::fabs(x[static_cast<size_t>(j)] - lpValues[j]) > kAgree) free.push_back(j);
    }
    if (free.empty() || watch.ShouldStop()) return {};
    const std::vector<double> values = SearchFree(problem, x, free, where.nodes, watch, settings);
    if (values.empty()) return {};
    std::vector<double> candidate(x);
    for (size_t f = 0; f < free.size(); ++f) candidate[static_cast<size_t>(free[f])] = values[f];
    // The engine's values carry its tolerances; floored, mended and filled they are whole.
    candidate = FloorAndFill(problem, candidate.data());
    if (Objective(candidate) <= Objective(x)) return {};
    return candidate;
}

int NeighbourhoodSearches::Sets() const {
    const long long sets = std::min<long long>(context_.settings.mostNeighbourhoodSets,
                                               context_.watch.Threads() - 1);
    return static_cast<int>(std::max<long long>(1, sets));
}

int NeighbourhoodSearches::Runs(const RoundStart& start) {
    plain_ = start.best != aroundLp_;
    aroundLp_ = start.best;
    return (plain_ ? 1 : 0) + Sets() * static_cast<int>(context_.settings.shareCount);
}

Ask NeighbourhoodSearches::Wants(const RoundStart& /*start*/, int index) const {
    return Ask{context_.settings.neighbourhoodNodes, false, !(plain_ && index == 0)};
}

Level NeighbourhoodSearches::Run(const RunStart& start) {
    const SearchSettings& settings = context_.settings;
    Neighbourhood where{0, 0, start.nodes};
    if (!(plain_ && start.index == 0)) {
        const int k = (start.index - (plain_ ? 1 : 0)) % static_cast<int>(settings.shareCount);
        where.extraShare = settings.shares[static_cast<size_t>(k)];
        where.seed = start.seed;
    }
    return Found(context_.watch, start.round.bound,
                 SearchNeighbourhood(context_.problem, start.round.incumbent,
                                     context_.lpValues.data(), where, context_.watch, settings));
}

}  // namespace orvanta_solver
