// The local search (LocalSearch.h) as a search of the scheduler: it climbs from the incumbent in
// steps that cost far less than a node. Once after the short search, from seed 0, for an effort
// of localNodesFirst nodes of the budget; then in every round localSearches of them, each with a
// seed of its own, for localNodes nodes each, but only from an incumbent that it has not started
// from before (a model whose optimum is found has only its proof left). Its effort is counted in
// cells: a node of the budget counts as many cells as the kept rows have. On a dense matrix a step
// looks at most of it, and it is left out.
#ifndef ORVANTA_SOLVER_LOCALSEARCHES_H
#define ORVANTA_SOLVER_LOCALSEARCHES_H

#include "SearchContext.h"
#include "Scheduler.h"

namespace orvanta_solver {

// The local search's effort in cells for `nodes` nodes of a budget of `budget`: a node counts as
// many cells as the kept rows have.
long long LocalEffort(const PackingProblem& problem, double nodes, long long budget);

class LocalSearches : public Search {
public:
    explicit LocalSearches(const SearchContext& context);
    const char* Name() const override { return "local search"; }
    int Runs(const RoundStart& start) override;
    Ask Wants(const RoundStart& start, int index) const override;
    Level Run(const RunStart& start) override;

private:
    const SearchContext& context_;
    bool enabled_;
    bool first_ = true;   // the next round is its first, after the short search
    bool opening_ = false;  // this round is its first
    double from_ = 0;     // the incumbent that it started from last
};

}  // namespace orvanta_solver

#endif
