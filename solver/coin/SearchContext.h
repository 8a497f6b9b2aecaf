// What every search of the integer search reads, and the one way a search of a round hands
// over a better solution. No engine header passes here.
#ifndef ORVANTA_SOLVER_SEARCHCONTEXT_H
#define ORVANTA_SOLVER_SEARCHCONTEXT_H

#include <vector>

#include "PackingProblem.h"
#include "Scheduler.h"
#include "SearchSettings.h"
#include "SolveWatch.h"

class OsiClpSolverInterface;

namespace orvanta_solver {

// What every search of one solve works on: the search's problem (the columns in kept rows), its
// root LP (solved, its columns integer) with the LP's row prices and values, the watch and the
// settings.
struct SearchContext {
    const PackingProblem& problem;
    const OsiClpSolverInterface& root;
    const std::vector<double>& prices;
    const std::vector<double>& lpValues;
    SolveWatch& watch;
    const SearchSettings& settings;
    // The rows of the problem that the tree searches leave out of their LPs (in increasing
    // order; none if null): slack at the root, and every pair of theirs held by a row kept.
    const std::vector<int>* treeRowsOut = nullptr;
    // Every row has right part 1 and the matrix is not dense: the trees' clique cuts fit.
    bool cliqueRows = false;
};

// A better solution that a search of a round found, told to the progress at once (the round takes
// it at its end, and applies the gap there, so that the rounds stay the same); empty, nothing.
Level Found(SolveWatch& watch, double bound, std::vector<double> solution);

}  // namespace orvanta_solver

#endif
