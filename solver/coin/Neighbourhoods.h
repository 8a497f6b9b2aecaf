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

#include "SearchContext.h"
#include "PackingProblem.h"
#include "Scheduler.h"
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

// The neighbourhood searches of a round, around its incumbent: the plain neighbourhood (nothing
// set free beyond the columns that disagree with the LP) once for each new incumbent, then each
// of the first shareCount shares with a seed of its own; from three threads on one more such set
// per thread beyond two, up to mostNeighbourhoodSets (bench/DECISIONS.md#neighbourhood-sets), as
// the round's other searches mostly wait for the search at the bound. So from three threads on,
// the rounds depend on their number. Their nodes are fixed (neighbourhoodNodes) and, like CBC's
// own heuristics, not counted against the node limit.
class NeighbourhoodSearches : public Search {
public:
    explicit NeighbourhoodSearches(const SearchContext& context) : context_(context) {}
    const char* Name() const override { return "neighbourhood search"; }
    int Runs(const RoundStart& start) override;
    Ask Wants(const RoundStart& start, int index) const override;
    Level Run(const RunStart& start) override;

private:
    int Sets() const;

    const SearchContext& context_;
    double aroundLp_ = -1;  // the incumbent whose plain neighbourhood was searched last
    bool plain_ = false;    // this round searches the plain neighbourhood first
};

}  // namespace orvanta_solver

#endif
