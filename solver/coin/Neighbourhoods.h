// Neighbourhood search on an incumbent of the integer packing problem: the columns on whose value
// the incumbent and the LP optimum agree keep it, the others are set free, and a small CBC search
// looks for a better use of the room the kept columns leave (a relaxation induced neighbourhood).
// Setting a few agreeing columns free as well, chosen from a seed, gives other neighbourhoods of
// the same incumbent. On the sensor-network models a neighbourhood holds about a fifth of the
// columns, and its search finds better incumbents where the search over the whole problem finds
// none (bench/DECISIONS.md#neighbourhoods).
#ifndef ORVANTA_SOLVER_NEIGHBOURHOODS_H
#define ORVANTA_SOLVER_NEIGHBOURHOODS_H

#include <cstdint>
#include <vector>

#include "PackingProblem.h"
#include "SearchSettings.h"
#include "SolveWatch.h"

namespace orvanta_solver {

// Which neighbourhood of an incumbent to search, and for how many nodes.
struct Neighbourhood {
    double extraShare = 0;   // the share of the agreeing columns that is set free too
    std::uint64_t seed = 0;  // picks them
    long long nodes = 0;
};

// A solution better than x (whole, keeping every row) in the given neighbourhood, whole and
// keeping every row too; empty when the search finds none, or when the watch stops it. Depends on
// its arguments alone, so calls on several threads run side by side.
std::vector<double> SearchNeighbourhood(const PackingProblem& problem, const std::vector<double>& x,
                                        const double* lpValues, const Neighbourhood& where,
                                        SolveWatch& watch, const SearchSettings& settings);

}  // namespace orvanta_solver

#endif
