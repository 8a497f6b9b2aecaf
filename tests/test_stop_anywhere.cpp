// A stop asked for by the progress callback is heard in every search of the integer search: the
// callback is called during each search's run (not only between them), and once it asks to stop,
// the solve ends with its best solution and the reason, without beginning the runs that were
// still to come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "Engines.h"
#include "Instances.h"
#include "PackingProblem.h"
#include "SearchSettings.h"
#include "SolveWatch.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/OVSolve.h"

namespace {

// The host's side: it wishes to stop once the run of `search` has begun, and asks at its first
// call after that. Runs begun between the wish and that call ran without a word to the host.
struct StopOnce {
    std::string search;
    bool wished = false;
    bool asked = false;
    int begunBeforeAsked = 0;
    int callsAfterAsked = 0;
};

int AskWhenWished(const OVSolveProgress* /*progress*/, void* data) {
    auto& stop = *static_cast<StopOnce*>(data);
    if (stop.asked) {
        ++stop.callsAfterAsked;
        return 1;
    }
    if (!stop.wished) return 0;
    stop.asked = true;
    return 1;
}

struct StopCase {
    const char* search;
    bool rootPhase;
};

}  // namespace

// A sensor model that goes through the rounds (small budgets make many of them), one thread, the
// callback at every chance (interval 0). The fault each row catches: a search whose run neither
// calls the callback nor heeds the stop, so that the runs after it begin before the host is
// heard. Every run begun after the wish also proves that the stop was not honoured in it.
TEST(StopAnywhere, TheCallbackIsHeardInEverySearchAndTheRunsAfterItAreLeftOut) {
    const StopCase cases[] = {
        {"root phase", true},
        {"short search", false},
        {"local search", false},
        {"search at the bound", false},
        {"neighbourhood search", false},
        {"search above the incumbent", false},
    };
    OVMathModel model;
    bench::MakeSensorNetwork(model, 300, 300, 2);
    const orvanta_solver::PackingProblem problem = orvanta_solver::BuildPackingProblem(model);
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.search);
        orvanta_solver::SearchSettings settings;
        settings.leastBudget = 10;
        settings.mostBudget = 10;
        settings.neighbourhoodNodes = 10;
        settings.oneShort = 0;  // one short of the bound, every search of the round runs too
        if (!c.rootPhase) settings.rootPhaseCells = 0;
        StopOnce stop;
        stop.search = c.search;
        OVSolveOptions options;
        options.m_pProgress = AskWhenWished;
        options.m_pHostData = &stop;
        options.m_nProgressInterval = 0;
        const auto hook = [&stop](const char* search) {
            if (stop.asked) {
                return;
            } else if (stop.wished) {
                ++stop.begunBeforeAsked;
            } else if (stop.search == search) {
                stop.wished = true;
            }
        };
        orvanta_solver::SolveWatch watch(options);
        CaptureOutput capture;
        const orvanta_solver::EngineResult result =
            orvanta_solver::SolveInteger(problem, watch, settings, hook);
        capture.Finish();
        EXPECT_EQ(capture.Stdout() + capture.Stderr(), "");
        ASSERT_TRUE(stop.wished) << "the search did not run";
        EXPECT_TRUE(stop.asked);
        EXPECT_EQ(stop.begunBeforeAsked, 0);
        EXPECT_EQ(stop.callsAfterAsked, 0);  // the solve's last call comes from its caller
        EXPECT_EQ(result.status, orvanta_solver::SolveStatus::kInterrupted);
        EXPECT_EQ(watch.Reason(), orvanta_solver::StopReason::kCallback);
        ASSERT_FALSE(result.values.empty());
        EXPECT_TRUE(orvanta_solver::KeepsEveryRow(problem, result.values));
        EXPECT_GE(result.bound, orvanta_solver::Objective(result.values));
    }
}
