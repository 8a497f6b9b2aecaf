// Whole solutions from LP values, from what the packing structure gives the integer search for
// free: every coefficient is 1 and every right part and bound a whole number, so the floor of an
// LP solution is a solution once the rows it overfills are mended, columns can be raised into the
// room their rows have left, and the objective of every solution is a whole number no greater
// than the LP optimum.
#ifndef ORVANTA_SOLVER_ROUNDING_H
#define ORVANTA_SOLVER_ROUNDING_H

#include <vector>

#include "PackingProblem.h"
#include "SearchSettings.h"

namespace orvanta_solver {

// The LP relaxation as diving drives it: solved, its values, solved again with new lower bounds
// on the columns from its last basis. The engine's side implements it.
class DiveLp {
public:
    virtual ~DiveLp() = default;
    virtual bool Optimal() const = 0;
    // One value per column of the problem.
    virtual const double* Values() const = 0;
    virtual void Resolve(const std::vector<double>& columnLower) = 0;
};

// A solution from the values x (one per column, within the LP's tolerance of feasible): each
// floored into [0, bound], the rows still over their right part mended by lowering their columns,
// then the columns raised, largest fractional part first, by the least room left in their rows.
// Feasible by construction; every value a whole number.
std::vector<double> FloorAndFill(const PackingProblem& problem, const double* x);

// Diving from the optimal LP solution held by `lp` (a copy of the problem's relaxation, which is
// changed): the floors of the LP values become lower bounds, the columns with the largest
// fractional parts (settings.diveShare of them) are raised by one where their rows and bounds
// leave a whole unit of room, and the LP is solved again until its solution is integral, for at
// most settings.diveRounds solves; FloorAndFill finishes.
std::vector<double> Dive(const PackingProblem& problem, DiveLp& lp, const SearchSettings& settings);

// A DiveLp that also takes upper bounds: a column can be fixed to 0 as well as raised.
class FixingLp : public DiveLp {
public:
    virtual void Resolve(const std::vector<double>& columnLower,
                         const std::vector<double>& columnUpper) = 0;
    using DiveLp::Resolve;
};

// Whether every row has right part 1: each row a clique, every column 0 or 1.
bool CliqueRowsOnly(const PackingProblem& problem);

// A search for a solution of at least `least` on a problem of clique rows only, from the optimal
// LP solution held by `lp` (changed), depth first: the fractional column of the largest value
// (then the lower column) is fixed to 1, which its rows make 0 for its clique partners; where the
// LP falls below the target, the last column fixed to 1 is fixed to 0 instead. Each whole LP
// solution found raises the target to one more, up to `enough`. At most `most` LP solves; the
// best solution found, empty where none reached `least`.
std::vector<double> CliqueDive(const PackingProblem& problem, FixingLp& lp, double least,
                               double enough, long long most);

}  // namespace orvanta_solver

#endif
