// The node limit (OVSolveLimits, OVCalcIntSolution): a bound on the integer search's work that no
// clock decides, and the size field that tells the library which of the limits a host knows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "Engines.h"
#include "Instances.h"
#include "PackingProblem.h"
#include "SearchSettings.h"
#include "SolveWatch.h"
#include "orvanta/Orvanta.h"

namespace {

using orvanta_solver::SolveStatus;

// A sensor-network model that the search does not decide in a few hundred nodes, and one that it
// decides in about three hundred (orvanta-generate's WSN_06_002.LP of --series 6 --count 3
// --sensors 600).
void FillOpen(OVMathModel& model) { bench::MakeSensorNetwork(model, 400, 400, 7); }
void FillDecided(OVMathModel& model) {
    bench::MakeSensorNetwork(model, 600, 600, 18307429145801125218ULL);
}

struct LimitedRun {
    SolveStatus status = SolveStatus::kUnknown;
    std::vector<double> values;
    double bound = 0;
    long long nodes = 0;
};

// The search with budgets of 100 nodes, so that a limit of a few hundred reaches the rounds and
// the split of what is left between their searches.
LimitedRun SolveWithSmallBudgets(const OVMathModel& model, int threads, long long limit) {
    orvanta_solver::SearchSettings settings;
    settings.budgetCells = 1;
    settings.leastBudget = 100;
    settings.neighbourhoodNodes = 100;
    OVSolveOptions options;
    options.m_nThreads = threads;
    orvanta_solver::SolveWatch watch(options, limit);
    const orvanta_solver::EngineResult result = orvanta_solver::SolveInteger(
        orvanta_solver::BuildPackingProblem(model), watch, settings);
    return {result.status, result.values, result.bound, result.nodes};
}

}  // namespace

// Guards the node limit against a dependence on the clock or the load, and against a round
// whose side-by-side searches together pass the limit: each run of one thread count gives the
// same values, bound and nodes, ends on the limit and never counts more nodes than it allows.
// 150 nodes: the search before the rounds (100) and a round's split of the 50 left; 101: a round
// with one node left.
TEST(NodeLimit, SameResultOnEveryRunOfOneThreadCount) {
    OVMathModel model;
    FillOpen(model);
    struct Case {
        long long limit;
        int threads;
    };
    const Case cases[] = {{150, 1}, {150, 1}, {150, 4}, {150, 4}, {101, 4}};
    std::vector<LimitedRun> runs;
    for (const Case& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", threads " + std::to_string(c.threads));
        runs.push_back(SolveWithSmallBudgets(model, c.threads, c.limit));
        const LimitedRun& run = runs.back();
        EXPECT_EQ(run.status, SolveStatus::kNodeLimit);
        EXPECT_LE(run.nodes, c.limit);
        EXPECT_GT(run.nodes, 100);
        EXPECT_EQ(run.values.size(), 400u);
        double objective = 0;
        for (const double value : run.values) objective += value;
        EXPECT_LT(objective, run.bound);
    }
    for (const size_t same : {1u, 3u}) {
        EXPECT_EQ(runs[same].values, runs[same - 1].values) << "run " << same;
        EXPECT_EQ(runs[same].bound, runs[same - 1].bound) << "run " << same;
        EXPECT_EQ(runs[same].nodes, runs[same - 1].nodes) << "run " << same;
    }
}

// Guards the size field: the library reads only the fields within m_nSize (a host whose header
// ends after m_nSize, or in the padding before the node limit, solves without a limit), and a
// size it does not know is refused in one line, with the report NotRun and the vector as it was,
// rather than read past the host's record.
TEST(NodeLimit, SizeFieldSaysWhichLimitsAreRead) {
    OVMathModel model;
    FillDecided(model);
    struct Case {
        const char* name;
        unsigned size;
        OVSolveOutcome outcome;  // OVSolveNotRun: refused
    };
    const Case cases[] = {
        {"first field only", sizeof(unsigned), OVSolveOptimal},
        {"into the padding", sizeof(unsigned) + 1, OVSolveOptimal},
        {"full", sizeof(OVSolveLimits), OVSolveNodeLimit},
        {"none", 0, OVSolveNotRun},
        {"within the first field", sizeof(unsigned) - 1, OVSolveNotRun},
        {"past the record", sizeof(OVSolveLimits) + 1, OVSolveNotRun},
        {"a stray number", 0xffffffffu, OVSolveNotRun},
    };
    constexpr long long kLimit = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVSolveLimits limits;
        limits.m_nSize = c.size;
        limits.m_nNodeLimit = kLimit;
        OVIntSolution solution;
        solution.SetNbOfValues(1);
        solution.SetValue(0, 7);
        solution.m_nStatus = 5;
        OVSolveReport report;
        report.m_eOutcome = OVSolveFailed;
        CaptureOutput capture;
        const int returned = OVCalcIntSolution(model, solution, OVSolveOptions(), limits, report);
        capture.Finish();
        EXPECT_EQ(returned, 0);
        EXPECT_EQ(capture.Stdout(), "");
        EXPECT_EQ(report.m_eOutcome, c.outcome) << report.m_nNodes;
        if (c.outcome == OVSolveNotRun) {
            EXPECT_EQ(capture.Stderr(),
                      "Concert exception caught: OVCalcIntSolution: OVSolveLimits::m_nSize " +
                          std::to_string(c.size) + " is not a size of that record (" +
                          std::to_string(sizeof(unsigned)) + " to " +
                          std::to_string(sizeof(OVSolveLimits)) + "), nothing solved\n");
            EXPECT_EQ(solution.m_nNbOfValues, 1);
            EXPECT_EQ(solution.m_pValues[0], 7);
            EXPECT_EQ(solution.m_nStatus, 5);
            EXPECT_EQ(report.m_nHasSolution, 0);
            continue;
        }
        EXPECT_EQ(capture.Stderr(), "");
        EXPECT_EQ(solution.m_nNbOfValues, 600);
        EXPECT_EQ(report.m_nHasSolution, 1);
        EXPECT_EQ(report.m_dObjective, solution.m_nObjective);
        if (c.outcome == OVSolveOptimal) {
            EXPECT_EQ(solution.m_nStatus, 1);
            EXPECT_GT(report.m_nNodes, kLimit);
        } else {
            EXPECT_EQ(solution.m_nStatus, 2);
            EXPECT_LE(report.m_nNodes, kLimit);
            EXPECT_GT(report.m_dBound, report.m_dObjective);
        }
    }
}
