// The helpers that let one integer solve use several threads: the tasks of a round run side by side
// and come back in their order, and the watch of the solve is asked from every thread, calling the
// host's progress function one call at a time. The *Concurrency* tests run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "SideBySide.h"
#include "SolveWatch.h"

namespace {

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
    for (const orvanta_solver::Standing& standing : searches)
        EXPECT_FALSE(watch.ShouldStop(standing, true));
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
    orvanta_solver::SolveWatch watch(options);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&watch]() {
            for (int k = 0; k < 2000; ++k) {
                const orvanta_solver::Standing standing{true, 1.0 * k, 2.0 * k + 10, k};
                EXPECT_FALSE(watch.ShouldStop(standing, true));
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(calls.overlaps, 0);
    EXPECT_GT(calls.count, 0);
    EXPECT_EQ(watch.Reason(), orvanta_solver::StopReason::kNone);
}

}  // namespace
