// The helpers that let one integer solve use several threads: the tasks of a round run side by side
// and come back in their order, a search lasts across rounds on a thread of its own, and the watch
// of the solve is asked from every thread, calling the host's progress function one call at a
// time. The *Concurrency* tests run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "LastingSearch.h"
#include "SideBySide.h"
#include "SolveWatch.h"

namespace {

using orvanta_solver::LastingSearch;
using orvanta_solver::NodeGate;
using orvanta_solver::RunSideBySide;

TEST(SideBySide, ResultsComeInTheTasksOrderAndTheFirstErrorIsRaisedAfterAll) {
    for (const int threads : {0, 1, 3, 8}) {
        std::atomic<int> ran{0};
        std::vector<std::function<int()>> tasks;
        for (int k = 0; k < 7; ++k)
            tasks.emplace_back([k, &ran]() {
                ++ran;
                return k * k;
            });
        const std::vector<int> results = RunSideBySide(tasks, threads);
        EXPECT_EQ(results, (std::vector<int>{0, 1, 4, 9, 16, 25, 36})) << threads << " threads";
        EXPECT_EQ(ran, 7);

        ran = 0;
        tasks[2] = [&ran]() -> int {
            ++ran;
            throw std::runtime_error("second");
        };
        tasks[5] = [&ran]() -> int {
            ++ran;
            throw std::logic_error("fifth");
        };
        try {
            RunSideBySide(tasks, threads);
            ADD_FAILURE() << "no exception with " << threads << " threads";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "second");
        }
        EXPECT_EQ(ran, 7) << threads << " threads";
    }
}

// A search of `last` nodes that counts the nodes it has done and notes how it ended.
struct CountingSearch {
    long long last = 0;
    std::atomic<long long> done{0};
    std::atomic<int> stopped{0};   // ended by the gate
    std::atomic<int> started{0};

    long long operator()(NodeGate& gate) {
        ++started;
        for (long long node = 0; node < last; ++node) {
            if (!gate.Proceed(node)) {
                ++stopped;
                return -1;
            }
            ++done;
        }
        return done;
    }
};

TEST(LastingSearchConcurrency, RunsToEachBudgetAndGoesOnFromThere) {
    CountingSearch counting;
    counting.last = 20;
    long long result = 0;
    {
        LastingSearch<long long> search([&counting](NodeGate& gate) { return counting(gate); });
        EXPECT_EQ(counting.started, 0);  // nothing runs before the first budget
        for (const long long allowed : {5, 5, 12}) {
            EXPECT_FALSE(search.RunTo(allowed, result));
            EXPECT_EQ(counting.done, allowed);
            EXPECT_EQ(search.Nodes(), allowed);
        }
        EXPECT_TRUE(search.RunTo(100, result));
        EXPECT_EQ(result, 20);
        EXPECT_TRUE(search.RunTo(200, result));  // an ended search stays ended
        EXPECT_EQ(result, 20);
    }
    EXPECT_EQ(counting.started, 1);
    EXPECT_EQ(counting.stopped, 0);
}

// While the search works, the thread that waits for it ticks (it tells the host the progress).
TEST(LastingSearchConcurrency, TheWaitingThreadTicksWhileTheSearchWorks) {
    std::atomic<int> ticks{0};
    std::atomic<int> elsewhere{0};
    const std::thread::id caller = std::this_thread::get_id();
    LastingSearch<int> search([&ticks](NodeGate& gate) {
        while (ticks < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return gate.Proceed(1) ? 1 : 0;
    });
    int result = 0;
    EXPECT_TRUE(search.RunTo(5, result, [&]() {
        if (std::this_thread::get_id() != caller) ++elsewhere;
        ++ticks;
    }));
    EXPECT_EQ(result, 1);
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(elsewhere, 0);
}

TEST(LastingSearchConcurrency, EndsWhenDestroyedAndRaisesTheSearchsError) {
    CountingSearch counting;
    counting.last = 1000;
    {
        LastingSearch<long long> search([&counting](NodeGate& gate) { return counting(gate); });
        long long result = 0;
        EXPECT_FALSE(search.RunTo(3, result));
    }
    EXPECT_EQ(counting.done, 3);
    EXPECT_EQ(counting.stopped, 1);

    CountingSearch never;
    { LastingSearch<long long> search([&never](NodeGate& gate) { return never(gate); }); }
    EXPECT_EQ(never.started, 0);

    LastingSearch<long long> failing([](NodeGate& gate) -> long long {
        if (gate.Proceed(0)) throw std::runtime_error("engine");
        return 0;
    });
    long long result = 0;
    EXPECT_THROW(failing.RunTo(1, result), std::runtime_error);
}

// CBC's deterministic threads meet the gate from several threads at once, every node of a batch
// at the count the batch started from: the rounds stop them all at that count, and all go on.
TEST(LastingSearchConcurrency, SeveralThreadsOfOneSearchWaitAtTheSameCount) {
    constexpr int kThreads = 4;
    constexpr long long kNodesEach = 3;  // a batch: each thread's nodes, all told the same count
    std::atomic<long long> done{0};
    LastingSearch<long long> search([&done](NodeGate& gate) {
        long long count = 0;
        for (int batch = 0; batch < 5; ++batch) {
            std::vector<std::thread> threads;
            std::atomic<bool> stopped{false};
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&] {
                    for (long long k = 0; k < kNodesEach; ++k) {
                        if (!gate.Proceed(count)) stopped = true;
                        if (stopped) return;
                        ++done;
                    }
                });
            for (std::thread& thread : threads) thread.join();
            if (stopped) return count;
            count += kThreads * kNodesEach;
        }
        return count;
    });
    long long result = 0;
    const long long batch = kThreads * kNodesEach;
    EXPECT_FALSE(search.RunTo(2 * batch, result));
    EXPECT_EQ(search.Nodes(), 2 * batch);
    EXPECT_EQ(done, 2 * batch);  // every thread waits at the third batch's first node
    EXPECT_FALSE(search.RunTo(2 * batch + 1, result));
    EXPECT_EQ(search.Nodes(), 3 * batch);
    EXPECT_EQ(done, 3 * batch);  // the count stands still within a batch
    EXPECT_TRUE(search.RunTo(100, result));
    EXPECT_EQ(result, 5 * batch);
    EXPECT_EQ(done, 5 * batch);
}

TEST(SideBySideConcurrency, TasksOverlapOnSeveralThreads) {
    std::atomic<int> inFlight{0};
    std::atomic<int> most{0};
    std::vector<std::function<int()>> tasks;
    for (int k = 0; k < 4; ++k)
        tasks.emplace_back([&]() {
            const int now = ++inFlight;
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // Waits, for at most a few seconds, until another task runs beside this one.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (most.load() < 2 && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            --inFlight;
            return now;
        });
    RunSideBySide(tasks, 4);
    EXPECT_GE(most.load(), 2);
}

// The searches of a round tell their own standings, one after another: the host is told the best
// objective and the least bound of all of them, so its figures never step back.
TEST(SolveWatch, TellsTheBestObjectiveAndTheLeastBoundOfAllSearches) {
    std::vector<OVSolveProgress> told;
    OVSolveOptions options;
    options.m_nProgressInterval = 0;
    options.m_pHostData = &told;
    options.m_pProgress = [](const OVSolveProgress* progress, void* data) {
        static_cast<std::vector<OVSolveProgress>*>(data)->push_back(*progress);
        return 0;
    };
    orvanta_solver::SolveWatch watch(options);
    const orvanta_solver::Standing searches[] = {
        {true, 40, 50, 10}, {true, 43, 50, 5}, {true, 40, 49, 20}, {false, 0, 52, 1}};
    for (const orvanta_solver::Standing& standing : searches) {
        watch.Tell(standing, true);
        EXPECT_FALSE(watch.ShouldStop());
    }
    ASSERT_EQ(told.size(), 4u);
    const double objectives[] = {40, 43, 43, 43};
    const double bounds[] = {50, 50, 49, 49};
    for (size_t k = 0; k < told.size(); ++k) {
        EXPECT_EQ(told[k].m_nHasSolution, 1) << k;
        EXPECT_EQ(told[k].m_dObjective, objectives[k]) << k;
        EXPECT_EQ(told[k].m_dBound, bounds[k]) << k;
    }
    // The end tells what the solve delivers, whatever was told before.
    watch.Finish(orvanta_solver::Standing{true, 44, 44, 30});
    EXPECT_EQ(told.back().m_dObjective, 44);
    EXPECT_EQ(told.back().m_dBound, 44);
}

// The search sees only the columns in kept rows: the objective of the others is added once, to
// what the host is told and to what the gap is measured on (a gap of the search's part alone
// would stop a solve whose whole objective is far within the gap too late, or too early).
TEST(SolveWatch, AddsTheOffsetToWhatItTellsAndToTheGap) {
    std::vector<OVSolveProgress> told;
    OVSolveOptions options;
    options.m_nProgressInterval = 0;
    options.m_dRelativeGap = 0.05;
    options.m_pHostData = &told;
    options.m_pProgress = [](const OVSolveProgress* progress, void* data) {
        static_cast<std::vector<OVSolveProgress>*>(data)->push_back(*progress);
        return 0;
    };
    orvanta_solver::SolveWatch watch(options);
    watch.SetOffset(100);
    // 10 of 12 is 17% short; 110 of 112 is within 5%.
    watch.Tell(orvanta_solver::Standing{true, 10, 12, 3}, false);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].m_dObjective, 110);
    EXPECT_EQ(told[0].m_dBound, 112);
    EXPECT_FALSE(watch.ShouldStop());
    watch.Tell(orvanta_solver::Standing{true, 10, 12, 3}, true);
    EXPECT_TRUE(watch.ShouldStop());
    EXPECT_EQ(watch.Reason(), orvanta_solver::StopReason::kGap);
    // The end is told in the model's terms, as the facade hands it over.
    watch.Finish(orvanta_solver::Standing{true, 110, 112, 3});
    EXPECT_EQ(told.back().m_dObjective, 110);
}

TEST(SolveWatchConcurrency, ProgressCallsNeverOverlap) {
    struct Calls {
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> count{0};
    } calls;
    OVSolveOptions options;
    options.m_nProgressInterval = 0;
    options.m_pHostData = &calls;
    options.m_pProgress = [](const OVSolveProgress*, void* data) {
        Calls& c = *static_cast<Calls*>(data);
        if (++c.inside > 1) ++c.overlaps;
        ++c.count;
        std::this_thread::yield();
        --c.inside;
        return 0;
    };
    options.m_nThreads = 4;
    orvanta_solver::SolveWatch watch(options);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&watch]() {
            for (int k = 0; k < 2000; ++k) {
                const orvanta_solver::Standing standing{true, 1.0 * k, 2.0 * k + 10, k};
                watch.Tell(standing, true);
                EXPECT_FALSE(watch.ShouldStop());
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(calls.overlaps, 0);
    EXPECT_GT(calls.count, 0);
    EXPECT_EQ(watch.Reason(), orvanta_solver::StopReason::kNone);
}

// With one search thread the host hears only from the solving thread; what another thread tells
// comes with its next call.
TEST(SolveWatchConcurrency, OneThreadCallsTheHostFromTheSolvingThreadOnly) {
    struct Calls {
        std::vector<std::thread::id> from;
        std::vector<double> objectives;
    } calls;
    OVSolveOptions options;
    options.m_nProgressInterval = 0;
    options.m_pHostData = &calls;
    options.m_pProgress = [](const OVSolveProgress* progress, void* data) {
        Calls& c = *static_cast<Calls*>(data);
        c.from.push_back(std::this_thread::get_id());
        c.objectives.push_back(progress->m_dObjective);
        return 0;
    };
    orvanta_solver::SolveWatch watch(options);
    std::thread other([&watch]() {
        watch.Tell(orvanta_solver::Standing{true, 7, 9, 1}, true);
        EXPECT_FALSE(watch.ShouldStop());
    });
    other.join();
    EXPECT_TRUE(calls.from.empty());
    watch.Tell(orvanta_solver::Standing{false, 0, 10, 0}, true);
        EXPECT_FALSE(watch.ShouldStop());
    ASSERT_EQ(calls.from.size(), 1u);
    EXPECT_EQ(calls.from[0], std::this_thread::get_id());
    EXPECT_EQ(calls.objectives[0], 7);
}

}  // namespace
