// The integer search behind CalcIntSolution: its shortcut from the LP relaxation (an incumbent
// that reaches the floor of the LP optimum is returned as proven optimal without a search), the
// search that runs when the incumbent falls short, the same values on every run, on one thread
// and on several, and a failing search that ends alone.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CaptureOutput.h"
#include "Engines.h"
#include "Instances.h"
#include "PackingProblem.h"
#include "SearchSettings.h"
#include "SolveWatch.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"

namespace {

struct Solved {
    std::vector<int> values;
    int objective = 0;
    int status = 0;
    std::string output;
};

Solved Solve(OVMathModel& model) {
    OVIntSolution solution;
    CaptureOutput capture;
    Orvanta().CalcIntSolution(model, solution);
    capture.Finish();
    return {std::vector<int>(solution.m_pValues, solution.m_pValues + solution.m_nNbOfValues),
            solution.m_nObjective, solution.m_nStatus, capture.Stdout() + capture.Stderr()};
}

// Columns of the model by their rows: column j holds a 1 in every row of columns[j].
void FillByColumns(OVMathModel& model, int rows, const std::vector<std::vector<int>>& columns,
                   const std::vector<int>& rightParts) {
    model.SetNbOfRows(rows);
    model.SetNbOfColumns(static_cast<int>(columns.size()));
    for (int i = 0; i < rows; ++i) model.SetRightPartValue(i, rightParts[static_cast<size_t>(i)]);
    for (size_t j = 0; j < columns.size(); ++j)
        for (int i : columns[j]) model.SetMatrixValue(i, static_cast<int>(j), 1);
}

bool Feasible(OVMathModel& model, const std::vector<int>& values) {
    for (int i = 0; i < model.GetNbOfRows(); ++i) {
        long long load = 0;
        for (int j = 0; j < model.GetNbOfColumns(); ++j)
            load += static_cast<long long>(model.GetMatrixValue(i, j)) *
                    values[static_cast<size_t>(j)];
        if (load > model.GetRightPartValue(i)) return false;
    }
    for (int v : values)
        if (v < 0) return false;
    return true;
}

// An odd cycle of three columns, each pair sharing a row of right part b: the LP optimum puts b/2
// on every column, 1.5 b in all. For odd b its floors leave one unit of room in every row, and the
// fill raises the first column: b/2 + 1/2, b/2 - 1/2, b/2 - 1/2, which is floor(1.5 b) and hence
// optimal. Any other optimum (a permutation) would show that the search ran instead.
void FillOddCycle(OVMathModel& model, int b) {
    FillByColumns(model, 3, {{0, 2}, {0, 1}, {1, 2}}, {b, b, b});
}

// Blocks of four columns with a row for each pair of them (right part 1): the LP optimum is 2 per
// block (all 1/2), the integer optimum 1 per block, so no incumbent reaches floor(LP) and the
// search must prove the optimum. Every choice of one column per block is optimal.
void FillPairBlocks(OVMathModel& model, int blocks) {
    std::vector<std::vector<int>> columns(static_cast<size_t>(4 * blocks));
    int row = 0;
    for (int b = 0; b < blocks; ++b)
        for (int p = 0; p < 4; ++p)
            for (int q = p + 1; q < 4; ++q, ++row) {
                columns[static_cast<size_t>(4 * b + p)].push_back(row);
                columns[static_cast<size_t>(4 * b + q)].push_back(row);
            }
    FillByColumns(model, row, columns, std::vector<int>(static_cast<size_t>(row), 1));
}

// A sensor-network lifetime problem in small: rows are sensors with batteries 1..5, columns are
// covers of all targets picked greedily at random, so columns overlap in many ways and many
// solutions share the optimum.
void FillCovers(OVMathModel& model, int sensors, int covers, unsigned seed) {
    constexpr int kTargets = 6;
    std::mt19937 random(seed);
    std::bernoulli_distribution sees(0.15);
    std::uniform_int_distribution<int> battery(1, 5);
    std::vector<std::vector<int>> seenBy(kTargets);
    for (int s = 0; s < sensors; ++s)
        for (int t = 0; t < kTargets; ++t)
            if (sees(random)) seenBy[static_cast<size_t>(t)].push_back(s);
    std::vector<std::vector<int>> columns;
    for (int c = 0; c < covers; ++c) {
        std::vector<int> cover;
        for (const std::vector<int>& watchers : seenBy) {
            if (watchers.empty()) continue;
            std::uniform_int_distribution<size_t> pick(0, watchers.size() - 1);
            const int sensor = watchers[pick(random)];
            bool already = false;
            for (int s : cover) already = already || s == sensor;
            if (!already) cover.push_back(sensor);
        }
        columns.push_back(cover);
    }
    std::vector<int> batteries;
    for (int s = 0; s < sensors; ++s) batteries.push_back(battery(random));
    FillByColumns(model, sensors, columns, batteries);
}

}  // namespace

// The shortcut must return the incumbent it built, as proven optimal, and only when the incumbent
// reaches the floor of the LP optimum: odd right parts, from 3 to one that makes the objective
// large enough for a tolerance in the bound test to matter. (At 1 the three rows are one clique,
// whose LP is whole already: test_cliques.cpp.)
TEST(IntegerSearchIncumbent, OneAtTheFloorOfTheLpOptimumIsReturnedAsOptimal) {
    for (int b : {3, 101, 1000001}) {
        SCOPED_TRACE(b);
        OVMathModel model;
        FillOddCycle(model, b);
        const Solved solved = Solve(model);
        EXPECT_EQ(solved.output, "");
        EXPECT_EQ(solved.status, 1);
        EXPECT_EQ(solved.objective, (3 * b) / 2);
        EXPECT_EQ(solved.values, (std::vector<int>{b / 2 + 1, b / 2, b / 2}));
    }
}

// Guards against the shortcut claiming an optimum that the bound does not prove, and against the
// search losing the optimum or its proof when it starts from the incumbent: the incumbent (one per
// block) falls short of floor(LP) (two per block), yet it is the optimum.
TEST(IntegerSearchIncumbent, ShortOfTheFloorTheSearchProvesTheOptimum) {
    OVMathModel model;
    FillPairBlocks(model, 5);
    const Solved solved = Solve(model);
    EXPECT_EQ(solved.output, "");
    EXPECT_EQ(solved.status, 1);
    EXPECT_EQ(solved.objective, 5);
    EXPECT_TRUE(Feasible(model, solved.values));
}

// Experiments are repeated and compared: a model with many optimal solutions must give the same
// one on every solve, whatever the search did on the way. Both models go past the shortcut into
// the search (the covers through a dozen nodes of its tree).
TEST(IntegerSearchDeterminism, TheSameModelGivesTheSameValues) {
    OVMathModel blocks;
    FillPairBlocks(blocks, 12);
    OVMathModel covers;
    FillCovers(covers, 150, 200, 3);
    for (OVMathModel* model : {&blocks, &covers}) {
        const Solved first = Solve(*model);
        const Solved second = Solve(*model);
        EXPECT_EQ(first.output, "");
        EXPECT_EQ(first.status, 1);
        EXPECT_TRUE(Feasible(*model, first.values));
        EXPECT_EQ(second.values, first.values);
        EXPECT_EQ(second.status, first.status);
    }
}

// Small node budgets take the sensor model of the four-thread tests through several rounds within
// a few seconds: the short search and a first round count at most 6 budgets of nodes (7 with the
// branch and cut).
constexpr long long kRoundBudget = 10;

// One solve of that model (or of the one of `seed`) on four threads (or `threads`), with the
// settings that adjust sets (and a progress function, if given, which the watch then calls).
template <typename Adjust>
orvanta_solver::EngineResult SolveSensors(Adjust adjust, int threads = 4,
                                          OVSolveProgressFunction progress = nullptr,
                                          int seed = 2) {
    constexpr int kSensors = 300;
    OVMathModel model;
    bench::MakeSensorNetwork(model, kSensors, kSensors, seed);
    const orvanta_solver::PackingProblem problem = orvanta_solver::BuildPackingProblem(model);
    orvanta_solver::SearchSettings settings;
    settings.leastBudget = kRoundBudget;
    settings.mostBudget = kRoundBudget;
    settings.neighbourhoodNodes = kRoundBudget;
    settings.rootPhaseCells = 0;  // the root phase would settle it before the rounds
    adjust(settings);
    OVSolveOptions options;
    options.m_nThreads = threads;
    options.m_pProgress = progress;
    orvanta_solver::SolveWatch watch(options);
    CaptureOutput capture;
    orvanta_solver::EngineResult result = orvanta_solver::SolveInteger(problem, watch, settings);
    capture.Finish();
    EXPECT_EQ(capture.Stdout() + capture.Stderr(), "");
    return result;
}

// The search at the bound runs on CBC's threads and the round's other searches beside it, with
// CBC's branch and cut among them or not, and searches beside the short search or not: a node
// budget that the clock cut short, a batch of CBC's threads taken in the order they ended, a cut
// generator or heuristic that looks at the clock, or a result merged in the order the searches
// ended would change the values, bound, status or nodes from one solve to the next.
TEST(IntegerSearchDeterminism, FourThreadsGiveTheSameSolveTwice) {
    // As shipped; every search in every round; with the branch and cut among them; with the tree
    // searches' diving at the root only and strong branching to the first refactorization; the
    // search at the bound and the neighbourhoods beside the short search; no short search where
    // the opening leaves the incumbent one short of the bound; the search at the bound beside
    // the short search on a single CBC thread (its share 0).
    struct Case {
        long long branchAndCut, proofAlone, treeDiving, strongFirstFactorization, shortBeside,
            oneShort;
        double besideThreadShare;
    };
    const Case cases[] = {{0, 1, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0, 1}, {1, 0, 1, 0, 0, 0, 1},
                          {0, 1, 0, 1, 0, 0, 1}, {0, 1, 1, 0, 1, 0, 1}, {0, 1, 1, 0, 2, 0, 1},
                          {0, 1, 1, 0, 0, 2, 1}, {0, 1, 1, 0, 1, 0, 0}};
    std::vector<long long> nodes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.branchAndCut);
        SCOPED_TRACE(c.proofAlone);
        SCOPED_TRACE(c.treeDiving);
        SCOPED_TRACE(c.shortBeside);
        SCOPED_TRACE(c.oneShort);
        SCOPED_TRACE(c.besideThreadShare);
        const auto adjust = [&](orvanta_solver::SearchSettings& settings) {
            settings.branchAndCut = c.branchAndCut;
            settings.proofAlone = c.proofAlone;
            settings.treeDiving = c.treeDiving;
            settings.strongFirstFactorization = c.strongFirstFactorization;
            settings.shortBeside = c.shortBeside;
            settings.oneShort = c.oneShort;
            settings.besideThreadShare = c.besideThreadShare;
        };
        std::vector<orvanta_solver::EngineResult> results;
        for (int run = 0; run < 2; ++run) results.push_back(SolveSensors(adjust));
        EXPECT_EQ(results[0].status, orvanta_solver::SolveStatus::kOptimal);
        EXPECT_GT(results[0].nodes, 7 * kRoundBudget);
        EXPECT_EQ(results[1].status, results[0].status);
        EXPECT_EQ(results[1].bound, results[0].bound);
        EXPECT_EQ(results[1].nodes, results[0].nodes);
        EXPECT_EQ(results[1].values, results[0].values);
        nodes.push_back(results[0].nodes);
    }
    // The branch and cut ran: its nodes count; so did the search at the bound beside the short
    // search, which goes on into the rounds from there, on the CBC threads its share gives.
    EXPECT_NE(nodes[2], nodes[1]);
    EXPECT_NE(nodes[4], nodes[0]);
    EXPECT_NE(nodes[7], nodes[4]);
}

// One thread has no other thread to run beside the short search: the settings for it leave the
// solve as it is, node for node.
TEST(IntegerSearchDeterminism, OneThreadRunsNothingBesideTheShortSearch) {
    const auto plain = [](orvanta_solver::SearchSettings&) {};
    const orvanta_solver::EngineResult shipped = SolveSensors(plain, 1);
    for (const long long beside : {1LL, 2LL}) {
        SCOPED_TRACE(beside);
        const orvanta_solver::EngineResult result = SolveSensors(
            [&](orvanta_solver::SearchSettings& settings) { settings.shortBeside = beside; }, 1);
        EXPECT_EQ(result.status, shipped.status);
        EXPECT_EQ(result.bound, shipped.bound);
        EXPECT_EQ(result.nodes, shipped.nodes);
        EXPECT_EQ(result.values, shipped.values);
    }
}

// One short of the bound on one thread: the other searches beside the search at the bound, that
// search alone in its rounds as shipped, without the short search, and rounds that end at a
// lowered bound: the same proven optimum, where the rule acts by other nodes (a rule that left
// out the search that proves it, or that never acted, would show here). The second model's
// opening leaves the incumbent one short, so there the short search is left out; on the first
// model 2 and 3 take the path of 1 node for node.
TEST(IntegerSearchDeterminism, OneShortOnOneThreadKeepsTheOptimum) {
    ASSERT_EQ(orvanta_solver::SearchSettings{}.oneShort, 1);
    struct Case {
        long long oneShort;
        int seed;
        bool acts;
    };
    const Case cases[] = {{0, 2, true}, {2, 6, true}, {3, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oneShort);
        const orvanta_solver::EngineResult shipped =
            SolveSensors([](orvanta_solver::SearchSettings&) {}, 1, nullptr, c.seed);
        ASSERT_EQ(shipped.status, orvanta_solver::SolveStatus::kOptimal);
        const orvanta_solver::EngineResult result = SolveSensors(
            [&](orvanta_solver::SearchSettings& settings) { settings.oneShort = c.oneShort; }, 1,
            nullptr, c.seed);
        EXPECT_EQ(result.status, orvanta_solver::SolveStatus::kOptimal);
        EXPECT_EQ(result.bound, shipped.bound);
        if (c.acts) {
            EXPECT_NE(result.nodes, shipped.nodes);
        }
    }
}

// A search that fails (an allocation failure or any other exception inside it) ends that search
// and never the solve: the others go on from the incumbent already held. Guards against a failure
// that loses the incumbent, escapes the solve, or leaves a failed search running in later rounds:
// where another search can still prove the optimum, the solve ends optimal at the objective of a
// solve without the failure; where every tree search of the rounds fails, it ends as failed with
// the incumbent it held, whole and keeping every row, and a bound above it.
TEST(IntegerSearchFailure, AFailingSearchEndsAloneAndTheIncumbentIsKept) {
    struct FailureCase {
        const char* name;
        std::vector<std::string> failing;
        bool rootPhase;
        bool provable;
    };
    const FailureCase cases[] = {
        {"root_phase", {"root phase"}, true, true},
        {"short_search", {"short search"}, false, true},
        {"neighbourhoods", {"neighbourhood search"}, false, true},
        {"every_tree_search",
         {"short search", "search at the bound", "search above the incumbent"},
         false,
         false},
    };
    OVMathModel model;
    bench::MakeSensorNetwork(model, 300, 300, 2);
    const orvanta_solver::PackingProblem problem = orvanta_solver::BuildPackingProblem(model);
    const auto settingsOf = [](bool rootPhase) {
        orvanta_solver::SearchSettings settings;
        settings.leastBudget = 10;
        settings.mostBudget = 10;
        settings.neighbourhoodNodes = 10;
        settings.proofAlone = 0;  // every search runs in every round, on four threads too,
        settings.oneShort = 0;    // and on one
        if (!rootPhase) settings.rootPhaseCells = 0;
        return settings;
    };
    OVSolveOptions options;
    orvanta_solver::SolveWatch plainWatch(options);
    const orvanta_solver::EngineResult plain =
        orvanta_solver::SolveInteger(problem, plainWatch, settingsOf(false));
    ASSERT_EQ(plain.status, orvanta_solver::SolveStatus::kOptimal);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const orvanta_solver::SearchSettings settings = settingsOf(c.rootPhase);
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(threads);
            options.m_nThreads = threads;
            std::atomic<int> failures{0};
            const auto hook = [&](const char* search) {
                for (const std::string& name : c.failing)
                    if (name == search) {
                        ++failures;
                        if (failures % 2 == 0) throw std::runtime_error("failed");
                        throw std::bad_alloc();
                    }
            };
            orvanta_solver::SolveWatch watch(options);
            CaptureOutput capture;
            const orvanta_solver::EngineResult failed =
                orvanta_solver::SolveInteger(problem, watch, settings, hook);
            capture.Finish();
            EXPECT_EQ(capture.Stdout() + capture.Stderr(), "");
            EXPECT_GT(failures, 0);
            ASSERT_FALSE(failed.values.empty());
            EXPECT_TRUE(orvanta_solver::KeepsEveryRow(problem, failed.values));
            const double objective = orvanta_solver::Objective(failed.values);
            if (c.provable) {
                EXPECT_EQ(failed.status, orvanta_solver::SolveStatus::kOptimal);
                EXPECT_EQ(objective, orvanta_solver::Objective(plain.values));
            } else {
                EXPECT_EQ(failed.status, orvanta_solver::SolveStatus::kFailed);
                EXPECT_LE(objective, orvanta_solver::Objective(plain.values));
                EXPECT_GT(objective, 0);
                EXPECT_GE(failed.bound, orvanta_solver::Objective(plain.values));
            }
        }
    }
}

// An engine built without CBC's threads (as the Windows build's once was) runs the tree of the
// search at the bound on one thread whatever it is asked, without a word: the solve then counts
// the same nodes as one whose settings give that search a single CBC thread. On CBC's threads the
// batches of nodes take the tree another way to the same optimum, the same way on every run.
TEST(IntegerSearchThreads, TheSearchAtTheBoundRunsOnCbcsThreads) {
    const orvanta_solver::SearchSettings shipped;
    ASSERT_GT(std::lround(shipped.boundThreadShare * 4), 1);
    const orvanta_solver::EngineResult threaded =
        SolveSensors([&](orvanta_solver::SearchSettings& settings) {
            settings.boundThreadShare = shipped.boundThreadShare;
        });
    const orvanta_solver::EngineResult single = SolveSensors(
        [](orvanta_solver::SearchSettings& settings) { settings.boundThreadShare = 0; });
    EXPECT_EQ(threaded.status, orvanta_solver::SolveStatus::kOptimal);
    EXPECT_EQ(single.status, orvanta_solver::SolveStatus::kOptimal);
    EXPECT_EQ(threaded.bound, single.bound);
    EXPECT_NE(threaded.nodes, single.nodes) << "the search at the bound ran on one CBC thread";
}

// CBC's threads tell the search's event handler their nodes from their own threads, several at
// once; with a progress function the watch's handler is among what it calls there. The watch
// only listens: the watched solve gives the unwatched one's values, bound and nodes.
TEST(IntegerSearchThreads, AWatchedSearchOnCbcsThreadsGivesTheSameSolve) {
    const auto shipped = [](orvanta_solver::SearchSettings&) {};
    const orvanta_solver::EngineResult plain = SolveSensors(shipped);
    const orvanta_solver::EngineResult watched =
        SolveSensors(shipped, 4, [](const OVSolveProgress*, void*) { return 0; });
    EXPECT_EQ(watched.status, orvanta_solver::SolveStatus::kOptimal);
    EXPECT_EQ(watched.bound, plain.bound);
    EXPECT_EQ(watched.nodes, plain.nodes);
    EXPECT_EQ(watched.values, plain.values);
}
