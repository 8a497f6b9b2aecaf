#include "RootPhase.h"

#include <CbcModel.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <climits>
#include <utility>

namespace orvanta_solver {

bool RootPhaseRuns(const PackingProblem& search, const SearchSettings& settings) {
    const double cells = static_cast<double>(search.rows) * static_cast<double>(search.columns);
    // A dense problem's rows are settled by the short search in a few milliseconds, far less
    // than the preprocessing alone.
    return settings.rootPhaseCells > 0 && cells <= settings.rootPhaseCells &&
           !IsDense(search, settings);
}

RootPhaseAttempt::RootPhaseAttempt(const SearchContext& context, int attempt)
    : context_(context), attempt_(attempt) {}

RootPhaseAttempt::~RootPhaseAttempt() = default;

const char* RootPhaseAttempt::Name() const {
    static const char* const kNames[] = {"root phase", "root phase, second attempt",
                                         "root phase, third attempt"};
    return kNames[attempt_];
}

int RootPhaseAttempt::Runs(const RoundStart& start) {
    const SearchSettings& settings = context_.settings;
    if (!RootPhaseRuns(context_.problem, settings)) return 0;
    if (attempt_ > 0 && settings.rootPhase2 == 0) return 0;
    // Without the cutoff the pump climbs from below, which pays only with room under the bound
    // (rootPhase3Gap); with less, the attempts before sought it.
    if (attempt_ == 2 && (settings.rootPhase3 == 0 ||
                          start.bound - start.best < static_cast<double>(settings.rootPhase3Gap)))
        return 0;
    lp_ = CopyOf(context_.root);
    return 1;
}

Ask RootPhaseAttempt::Wants(const RoundStart& /*start*/, int /*index*/) const {
    const SearchSettings& settings = context_.settings;
    const long long nodes = attempt_ == 2   ? settings.rootPhase3Nodes
                            : attempt_ == 1 ? settings.rootPhase2Nodes
                                            : settings.rootPhaseNodes;
    return Ask{nodes, true, false};
}

Level RootPhaseAttempt::Run(const RunStart& start) {
    const SearchSettings& settings = context_.settings;
    const bool second = attempt_ > 0;
    const long long passes = second ? settings.rootPhase2Passes : settings.rootPhasePasses;
    const long long cuts = second ? settings.rootPhase2Cuts : settings.rootPhaseCuts;
    const double best = start.round.best;
    const double bound = start.round.bound;
    CbcRun run(std::move(lp_), &context_.watch);
    // On clique rows under the bound the phase's tree is mostly the proof (CliqueProof).
    const bool proof = settings.treeSlackRows != 2 && CliqueProof(context_, best, bound);
    if (proof) LeaveOutRows(run.Lp(), context_);
    // x = 0 keeps every row, so a preprocessing that finds the problem infeasible has failed:
    // the phase then works on the problem as it is.
    if (passes > 0) run.Preprocess(static_cast<int>(passes));
    const double* found = run.Search([&](CbcModel& model) {
        if (cuts != 0) AddCuts(model, true);
        AddHeuristics(model, true);
        WatchAndBranch(model, context_.watch, bound, best, settings);
        if (proof) ProveOnCliques(model, context_, best, bound);
        model.setMaximumNodes(static_cast<int>(std::min<long long>(start.nodes, INT_MAX)));
        // The third attempt starts without the incumbent's cutoff: its pump then climbs from
        // the solutions below the incumbent, as the cbc program's does, and can end above it.
        if (attempt_ < 2) AskAtLeast(model, best + 1);
    });
    Level level = Outcome(run.Model(), found, context_.problem, best, best, bound, context_.watch);
    level.abandoned = false;
    return level;
}

}  // namespace orvanta_solver
