// The scheduler of the integer search's searches: the nodes that a node limit leaves split among
// the tree searches of a round, the seeds and results in list order, a search that sits the
// others out, and a search that fails ending alone while the round goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "Scheduler.h"

namespace {

using orvanta_solver::Ask;
using orvanta_solver::Level;
using orvanta_solver::RoundStart;
using orvanta_solver::RunStart;
using orvanta_solver::Scheduler;

constexpr long long kNoLimit = std::numeric_limits<long long>::max();

struct SplitCase {
    std::string name;
    std::vector<long long> wanted;
    long long left;
    std::vector<long long> given;
};

// Each case is a fault of the split: a limit passed, a run starved while nodes are left, the
// order of the runs ignored, or a split where everything fits.
const SplitCase kSplitCases[] = {
    {"all_fit", {40, 10}, 50, {40, 10}},
    {"no_limit", {40, 10}, kNoLimit, {40, 10}},
    {"in_proportion", {40, 10}, 25, {20, 5}},
    {"each_at_least_one", {1000, 1}, 10, {9, 1}},
    {"one_left_goes_first", {40, 10}, 1, {1, 0}},
    {"none_left", {40, 10}, 0, {0, 0}},
    {"one_run_takes_what_is_left", {40}, 7, {7}},
    {"three_in_proportion", {20, 20, 10}, 10, {4, 4, 2}},
    {"fewer_than_runs", {5, 5, 5}, 2, {1, 1, 0}},
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class NodeSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(NodeSplit, KeepsTheLimitAndTheListOrder) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(orvanta_solver::SplitNodes(c.wanted, c.left), c.given);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodeSplit, ::testing::ValuesIn(kSplitCases),
                         CaseName<SplitCase>);

// A search of the test: `runs` runs a round, each asking `nodes` (counted) and a seed; a run
// returns its seed and nodes as its bound and node count, and raises where told.
class Probe : public orvanta_solver::Search {
public:
    Probe(const char* name, int runs, long long nodes, bool alone = false)
        : name_(name), runs_(runs), nodes_(nodes), alone_(alone) {}
    const char* Name() const override { return name_; }
    int Runs(const RoundStart& /*start*/) override {
        ++asked;
        return runs_;
    }
    bool Alone(const RoundStart& /*start*/) const override { return alone_; }
    Ask Wants(const RoundStart& /*start*/, int /*index*/) const override {
        return Ask{nodes_, nodes_ > 0, true};
    }
    Level Run(const RunStart& start) override {
        ++ran;
        if (fails == 1) throw std::bad_alloc();
        if (fails == 2) throw std::runtime_error("failed");
        Level level;
        level.bound = static_cast<double>(start.seed);
        level.nodes = start.nodes;
        level.settles = settles;
        return level;
    }

    int fails = 0;  // 1: bad_alloc, 2: another exception
    bool settles = false;
    std::atomic<int> asked{0};
    std::atomic<int> ran{0};

private:
    const char* name_;
    int runs_;
    long long nodes_;
    bool alone_;
};

const std::vector<double> kIncumbent{1, 0};
const RoundStart kStart{kIncumbent, 1, 3, 10};

// Seeds are handed out in list order and go on from round to round; results come in list order
// whatever the thread count, and the counted nodes are split.
TEST(Scheduler, SeedsNodesAndResultsInListOrder) {
    for (const int threads : {1, 4}) {
        Probe first("first", 2, 30);
        Probe second("second", 1, 0);
        Probe third("third", 1, 10);
        Scheduler scheduler;
        std::vector<Level> levels = scheduler.Round({&first, &second, &third}, kStart, 35, threads);
        ASSERT_EQ(levels.size(), 4u);
        for (size_t k = 0; k < levels.size(); ++k)
            EXPECT_EQ(levels[k].bound, static_cast<double>(k + 1)) << threads << " threads";
        EXPECT_EQ(levels[0].nodes + levels[1].nodes + levels[3].nodes, 35);
        EXPECT_EQ(levels[2].nodes, 0);
        levels = scheduler.Round({&first, &second, &third}, kStart, kNoLimit, threads);
        EXPECT_EQ(levels[0].bound, 5);
        EXPECT_EQ(levels[3].nodes, 10);
    }
}

// A run order for one thread: the runs go in that order (a settling run leaves out those after
// it in that order), while the seeds, the nodes and the results keep the list's order; several
// threads run every run, as without it.
TEST(Scheduler, OneThreadRunsInTheRunOrderAndKeepsTheListsSeedsAndResults) {
    for (const int threads : {1, 4}) {
        Probe first("first", 1, 0);
        Probe second("second", 2, 0);
        Probe third("third", 1, 0);
        third.settles = true;
        std::vector<std::string> ran;
        std::mutex lock;  // several threads run the hook at once
        Scheduler scheduler;
        scheduler.BeforeEachRun([&ran, &lock](const char* name) {
            const std::lock_guard<std::mutex> hold(lock);
            ran.emplace_back(name);
        });
        const std::vector<Level> levels = scheduler.Round(
            {&first, &second, &third}, kStart, kNoLimit, threads, {&third, &first, &second});
        ASSERT_EQ(levels.size(), 4u);
        EXPECT_EQ(levels[3].bound, 4) << threads << " threads";
        if (threads == 1) {
            EXPECT_EQ(ran, std::vector<std::string>{"third"});
            EXPECT_EQ(first.ran + second.ran, 0);
        } else {
            EXPECT_EQ(ran.size(), 4u);
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(levels[k].bound, static_cast<double>(k + 1));
        }
    }
    // Without a settling run every run goes, results in the list's order.
    Probe first("first", 1, 0);
    Probe second("second", 1, 0);
    std::vector<std::string> ran;
    Scheduler scheduler;
    scheduler.BeforeEachRun([&ran](const char* name) { ran.emplace_back(name); });
    const std::vector<Level> levels =
        scheduler.Round({&first, &second}, kStart, kNoLimit, 1, {&second, &first});
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(levels[0].bound, 1);
    EXPECT_EQ(levels[1].bound, 2);
}

// Guards the rule that a failure ends one search, never the round: the failing search's run
// comes back empty and marked, the others' results stand, and the search is not asked again.
TEST(Scheduler, AFailingSearchEndsAloneAndIsNotAskedAgain) {
    for (const int kind : {1, 2}) {
        for (const int threads : {1, 4}) {
            Probe good("good", 1, 0);
            Probe bad("bad", 2, 0);
            Probe after("after", 1, 0);
            bad.fails = kind;
            Scheduler scheduler;
            std::vector<Level> levels = scheduler.Round({&good, &bad, &after}, kStart, kNoLimit,
                                                        threads);
            ASSERT_EQ(levels.size(), 4u);
            EXPECT_FALSE(levels[0].failed);
            EXPECT_TRUE(levels[1].failed);
            EXPECT_TRUE(levels[2].failed);
            EXPECT_EQ(levels[3].bound, 4);
            EXPECT_TRUE(scheduler.Ended(bad));
            EXPECT_FALSE(scheduler.Ended(good));
            levels = scheduler.Round({&good, &bad, &after}, kStart, kNoLimit, threads);
            EXPECT_EQ(levels.size(), 2u);
            EXPECT_EQ(bad.asked, 1);
        }
    }
}

// On one thread the runs after a settling result are left out; with several they all run, so
// that the nodes are the same every time. A search that runs alone sits the rest out.
TEST(Scheduler, SettlingAndRunningAlone) {
    for (const int threads : {1, 4}) {
        Probe settling("settling", 1, 0);
        Probe rest("rest", 2, 0);
        settling.settles = true;
        Scheduler scheduler;
        scheduler.Round({&settling, &rest}, kStart, kNoLimit, threads);
        EXPECT_EQ(rest.ran, threads == 1 ? 0 : 2) << threads << " threads";
    }
    Probe alone("alone", 1, 0, true);
    Probe rest("rest", 1, 0);
    Scheduler scheduler;
    EXPECT_EQ(scheduler.Round({&alone, &rest}, kStart, kNoLimit, 4).size(), 1u);
    EXPECT_EQ(rest.asked, 0);
}

}  // namespace
