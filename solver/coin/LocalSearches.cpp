/*
 * Climbs from a round's incumbent by local search and hands on only a strictly better solution.
 * Runs() has to come first in a round: it sets opening_, which Wants() and Run() then read. Run()
 * changes no member.
 */
#include "LocalSearches.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "CbcRun.h"
#include "LocalSearch.h"

namespace orvanta_solver {

LocalSearches::LocalSearches(const SearchContext& context)
    : context_(context), enabled_(!IsDense(context.problem, context.settings)) {}

int LocalSearches::Runs(const RoundStart& start) {
    opening_ = first_;
    first_ = false;
    // Compares objective values, not solutions. The opening round records its value too: after
    // opening at 10, a second round still at 10 gets no runs, one at 11 gets localSearches.
    const bool fresh = start.best != from_;
    from_ = start.best;
    if (!enabled_) return 0;
    if (opening_) return start.best < start.bound ? 1 : 0;
    return fresh ? static_cast<int>(context_.settings.localSearches) : 0;
}

Ask LocalSearches::Wants(const RoundStart& /*start*/, int /*index*/) const {
    return Ask{0, false, !opening_};
}

long long LocalEffort(const PackingProblem& problem, double nodes, long long budget) {
    const double cells = static_cast<double>(problem.rows) * static_cast<double>(problem.columns);
    // Capped while still a double, since converting a value beyond long long's range is undefined.
    // 0.5 nodes, budget 10 and 100 x 200 cells give 100000.
    return static_cast<long long>(std::min(nodes * static_cast<double>(budget) * cells, 1e18));
}

Level LocalSearches::Run(const RunStart& start) {
    const PackingProblem& problem = context_.problem;
    const SearchSettings& settings = context_.settings;
    const double nodes = opening_ ? settings.localNodesFirst : settings.localNodes;
    const long long effort = LocalEffort(problem, nodes, start.round.budget);
    std::vector<double> better = ImproveLocally(problem, start.round.incumbent, start.seed, effort,
                                                context_.watch, settings);
    // A tie counts as no gain and leaves the result empty.
    if (Objective(better) <= start.round.best) better.clear();
    // After the short search the solve takes it at once and tells it itself.
    if (opening_) {
        Level level;
        level.solution = std::move(better);
        return level;
    }
    return Found(context_.watch, start.round.bound, std::move(better));
}

}  // namespace orvanta_solver
