// Bounded and watched solves, and how a solve ends, on real models: the report's outcome, bound and
// gap, the time limit, the callback's stop, the gap, negative right parts, right parts near the
// int range, a host with a decimal-comma locale.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Instances.h"
#include "CaptureOutput.h"
#include "TestModels.h"
#include "orvanta/Orvanta.h"

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();

// The row activities of x in 64 bits; true when every row keeps its right part and x >= 0.
template <typename Value>
bool KeepsRows(OVMathModel& model, const Value* x, int count) {
    if (count != model.GetNbOfColumns()) return false;
    for (int j = 0; j < count; ++j)
        if (x[j] < 0) return false;
    for (int i = 0; i < model.GetNbOfRows(); ++i) {
        long double activity = 0;
        for (int j = 0; j < count; ++j)
            if (model.GetMatrixValue(i, j) == 1) activity += x[j];
        const long double rightPart = model.GetRightPartValue(i);
        if (activity > rightPart + 1e-6L * (1 + rightPart)) return false;
    }
    return true;
}

long long Sum(const OVIntSolution& solution) {
    long long sum = 0;
    for (int j = 0; j < solution.m_nNbOfValues; ++j) sum += solution.m_pValues[j];
    return sum;
}

// A sensor-network model that the search does not prove for minutes.
void FillHard(OVMathModel& model) { bench::MakeSensorNetwork(model, 1000, 1000, 7002); }

struct Stopper {
    int calls = 0;
    int withSolution = 0;
    int stopAt = 0;  // the call, counted from the first that tells of a solution, that asks to stop
    bool throws = false;
    bool sawBoundBelowObjective = false;
    // The best objective never goes down, and the last call tells the final one.
    double lastObjective = 0;
    bool objectiveDropped = false;
};

int Progress(const OVSolveProgress* progress, void* data) {
    auto& stopper = *static_cast<Stopper*>(data);
    ++stopper.calls;
    if (progress->m_nHasSolution && progress->m_dBound < progress->m_dObjective)
        stopper.sawBoundBelowObjective = true;
    if (progress->m_nHasSolution) {
        ++stopper.withSolution;
        if (progress->m_dObjective < stopper.lastObjective) stopper.objectiveDropped = true;
        stopper.lastObjective = progress->m_dObjective;
    }
    if (stopper.stopAt != 0 && stopper.withSolution >= stopper.stopAt) {
        if (stopper.throws) throw std::runtime_error("host gives up");
        return 1;
    }
    return 0;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// Each end of a solve on a tiny model of its own: the outcome, m_nStatus, what is stored and the
// report's numbers. Guards against a stop or a failure reported as a proof.
TEST(SolveReport, TellsHowTinyModelsEnd) {
    Orvanta solver;
    {
        OVMathModel model;  // the odd cycle of right parts 1: LP 1.5, integer optimum 1
        test_models::Fill(model, {"110", "011", "101"}, {1, 1, 1});
        OVIntSolution ints;
        OVSolveReport report;
        solver.CalcIntSolution(model, ints, OVSolveOptions(), report);
        EXPECT_EQ(report.m_eOutcome, OVSolveOptimal);
        EXPECT_EQ(ints.m_nStatus, 1);
        EXPECT_EQ(report.m_nHasSolution, 1);
        EXPECT_EQ(report.m_dObjective, 1.0);
        EXPECT_EQ(report.m_dBound, 1.0);
        EXPECT_EQ(report.m_dGap, 0.0);
        OVFloatSolution floats;
        solver.CalcFloatSolution(model, floats, OVSolveOptions(), report);
        EXPECT_EQ(report.m_eOutcome, OVSolveOptimal);
        EXPECT_NEAR(report.m_dObjective, 1.5, 1e-9);
        EXPECT_EQ(report.m_dObjective, floats.m_dObjective);
    }
    {
        OVMathModel model;  // column 1 has no 1: the continuous variant is unbounded
        test_models::Fill(model, {"10"}, {3});
        OVFloatSolution floats;
        OVSolveReport report;
        CaptureOutput output;
        solver.CalcFloatSolution(model, floats, OVSolveOptions(), report);
        EXPECT_EQ(report.m_eOutcome, OVSolveUnbounded);
        EXPECT_EQ(report.m_nHasSolution, 0);
        EXPECT_TRUE(std::isinf(report.m_dBound));
        EXPECT_EQ(output.Stderr().rfind("Concert exception caught: ", 0), 0u);
        // The integer variant bounds that column by 2147483647 and proves the optimum.
        OVIntSolution ints;
        solver.CalcIntSolution(model, ints, OVSolveOptions(), report);
        EXPECT_EQ(report.m_eOutcome, OVSolveOptimal);
        EXPECT_EQ(report.m_dObjective, 3.0 + kIntMax);
    }
}

// A right part below 0 can only be written straight into m_pRightPart; no x >= 0 keeps its row,
// with or without 1s. Guards against x = -5 reported as proven optimal.
TEST(SolveReport, NegativeRightPartIsInfeasibleInBothVariants) {
    for (const bool rowHasOnes : {true, false}) {
        SCOPED_TRACE(rowHasOnes ? "row with 1s" : "row without 1s");
        OVMathModel model;
        test_models::Fill(model, {rowHasOnes ? "11" : "00", "11"}, {1, 4});
        model.m_pRightPart[0] = -5;
        Orvanta solver;
        OVIntSolution ints;
        ints.SetNbOfValues(1);
        ints.SetValue(0, 7);
        ints.m_nStatus = 1;
        OVFloatSolution floats;
        floats.SetNbOfValues(1);
        floats.SetValue(0, 0.5);
        OVSolveReport intReport, floatReport;
        CaptureOutput output;
        solver.CalcIntSolution(model, ints, OVSolveOptions(), intReport);
        solver.CalcFloatSolution(model, floats, OVSolveOptions(), floatReport);
        EXPECT_EQ(output.Stderr(),
                  "Concert exception caught: integer packing problem infeasible: row 0 has a "
                  "negative right part\n"
                  "Concert exception caught: continuous packing problem infeasible: row 0 has a "
                  "negative right part\n");
        EXPECT_EQ(intReport.m_eOutcome, OVSolveInfeasible);
        EXPECT_EQ(floatReport.m_eOutcome, OVSolveInfeasible);
        EXPECT_EQ(intReport.m_dBound, -std::numeric_limits<double>::infinity());
        EXPECT_EQ(ints.m_nStatus, 2);
        ASSERT_EQ(ints.m_nNbOfValues, 1);
        EXPECT_EQ(ints.m_pValues[0], 7);
        ASSERT_EQ(floats.m_nNbOfValues, 1);
        EXPECT_EQ(floats.m_pValues[0], 0.5);
    }
}

// All ones with right parts 2^31 - 1: the LP bound is 2^31 - 1 and the first incumbent reaches it,
// so the solve ends before any search. Guards against an allowance of a relative 1e-9, which near
// 2^31 exceeds two units and sent such models into a full search.
TEST(SolveReport, IncumbentAtABoundNearTheIntRangeEndsAtOnce) {
    OVMathModel model;
    test_models::FillAllOnes(model, 40);
    for (int i = 0; i < 40; ++i) model.SetRightPartValue(i, kIntMax);
    Orvanta solver;
    OVIntSolution ints;
    OVSolveReport report;
    solver.CalcIntSolution(model, ints, OVSolveOptions(), report);
    EXPECT_EQ(report.m_eOutcome, OVSolveOptimal);
    EXPECT_EQ(report.m_nNodes, 0);
    EXPECT_EQ(ints.m_nStatus, 1);
    EXPECT_EQ(ints.m_nObjective, kIntMax);
    EXPECT_TRUE(KeepsRows(model, ints.m_pValues, ints.m_nNbOfValues));
}

#if !defined(_WIN32)
// Seeded random models (20 to 30 rows and columns, density 0.2) with right parts in
// [1e9, 2^31 - 1], each solved in a child process: none may end the process (such models tripped
// an engine assertion through one of its heuristics), every vector keeps its rows, and the optimum
// lies between the floors of the LP solution and the floor of the LP bound.
TEST(SolveReport, RightPartsNearTheIntRangeNeverEndTheHost) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const int rows = std::uniform_int_distribution<int>(20, 30)(random);
        const int columns = std::uniform_int_distribution<int>(20, 30)(random);
        OVMathModel model;
        test_models::FillRandom(model, rows, columns, 0.2, seed, 1000000000, kIntMax);

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Orvanta solver;
            OVFloatSolution floats;
            OVIntSolution ints;
            OVSolveReport report;
            solver.CalcFloatSolution(model, floats);
            solver.CalcIntSolution(model, ints, OVSolveOptions(), report);
            long double lower = 0;
            for (int j = 0; j < floats.m_nNbOfValues; ++j) lower += std::floor(floats.m_pValues[j]);
            const long long sum = Sum(ints);
            const bool ok = floats.m_nNbOfValues == columns && ints.m_nStatus == 1 &&
                            report.m_eOutcome == OVSolveOptimal &&
                            KeepsRows(model, ints.m_pValues, ints.m_nNbOfValues) &&
                            KeepsRows(model, floats.m_pValues, floats.m_nNbOfValues) &&
                            sum >= lower && sum <= std::floor(floats.m_dObjective * (1 + 1e-12)) &&
                            report.m_dObjective == static_cast<double>(sum);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the solve ended the process by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a vector broke a row or the optimum is off";
    }
}

// The engines read no number as text, so a host's decimal comma changes nothing and nothing is
// printed. The locale is made in a folder of the test's own (needs localedef and the de_DE source
// of Debian's locales package).
TEST(SolveLocale, DecimalCommaHostGetsTheSameOptimaAndNoOutput) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvanta-locale-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string make = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        std::filesystem::remove_all(folder);
        FAIL() << "localedef could not make de_DE.UTF-8 (install Debian's locales package)";
    }
    OVMathModel sensors;
    bench::MakeSensorNetwork(sensors, 120, 120, 11);
    Orvanta solver;
    OVIntSolution before;
    OVFloatSolution beforeFloat;
    solver.CalcIntSolution(sensors, before);
    solver.CalcFloatSolution(sensors, beforeFloat);

    setenv("LOCPATH", folder.c_str(), 1);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 0.5);
    EXPECT_STREQ(buffer, "0,5");  // the locale is in force
    OVIntSolution after;
    OVFloatSolution afterFloat;
    CaptureOutput output;
    solver.CalcIntSolution(sensors, after);
    solver.CalcFloatSolution(sensors, afterFloat);
    const std::string out = output.Stdout(), err = output.Stderr();
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);

    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(after.m_nStatus, 1);
    EXPECT_EQ(after.m_nObjective, before.m_nObjective);
    EXPECT_EQ(afterFloat.m_dObjective, beforeFloat.m_dObjective);
}

#endif  // POSIX: child processes, a locale made with localedef

// The limits on a model the search cannot prove soon: each ends the solve with the best solution
// found, m_nStatus 2, a vector that keeps every row and a report whose bound is at least the
// objective; the callback is called and sees a consistent standing.
TEST(SolveLimits, TimeLimitCallbackStopAndGapEndTheSearchWithASolution) {
    OVMathModel model;
    FillHard(model);
    struct Case {
        const char* name;
        double timeLimit;
        double gap;
        int stopAt;
        bool throws;
        OVSolveOutcome expected;
    };
    const Case cases[] = {
        {"time limit 1 s", 1.0, 0.0, 0, false, OVSolveTimeLimit},
        {"callback asks to stop", 0.0, 0.0, 3, false, OVSolveStopped},
        {"callback throws", 0.0, 0.0, 3, true, OVSolveStopped},
        {"relative gap 5%", 0.0, 0.05, 0, false, OVSolveGapReached},
        // The true gap is above 1%: a bound the engine has not brought up to date during the
        // search must not pass for a closed gap.
        {"relative gap 0.1% within 1 s", 1.0, 0.001, 0, false, OVSolveTimeLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stopper stopper;
        stopper.stopAt = c.stopAt;
        stopper.throws = c.throws;
        OVSolveOptions options;
        options.m_dTimeLimit = c.timeLimit;
        options.m_dRelativeGap = c.gap;
        options.m_pProgress = Progress;
        options.m_pHostData = &stopper;
        options.m_nProgressInterval = 10;
        Orvanta solver;
        OVIntSolution ints;
        OVSolveReport report;
        const auto start = std::chrono::steady_clock::now();
        CaptureOutput output;
        solver.CalcIntSolution(model, ints, options, report);
        const double seconds = Seconds(start);
        const std::string err = output.Stderr();  // ends the capture before anything is reported
        EXPECT_EQ(report.m_eOutcome, c.expected);
        ASSERT_EQ(report.m_nHasSolution, 1) << err;
        EXPECT_EQ(err, "");
        EXPECT_EQ(ints.m_nStatus, 2);
        EXPECT_TRUE(KeepsRows(model, ints.m_pValues, ints.m_nNbOfValues));
        EXPECT_EQ(report.m_dObjective, static_cast<double>(Sum(ints)));
        EXPECT_GE(report.m_dBound, report.m_dObjective);
        EXPECT_NEAR(report.m_dGap,
                    (report.m_dBound - report.m_dObjective) / std::max(1.0, report.m_dObjective),
                    1e-12);
        if (c.expected == OVSolveGapReached) {
            EXPECT_LE(report.m_dGap, c.gap);
        }
        EXPECT_GE(stopper.calls, 1);
        EXPECT_FALSE(stopper.sawBoundBelowObjective);
        EXPECT_FALSE(stopper.objectiveDropped);
        EXPECT_EQ(stopper.lastObjective, report.m_dObjective);
        // The limit is one second; the margin covers slow machines and memory checkers.
        if (c.timeLimit > 0) {
            EXPECT_LT(seconds, c.timeLimit + 5);
        }
        EXPECT_NEAR(report.m_dSeconds, seconds, 0.5);
    }
}

// A stop at the callback's first call, which comes before any solution: the continuous variant has
// no optimum, so nothing is stored and the failure line names the stop; the integer variant still
// delivers x = 0 raised into the room of its rows, which keeps every row.
TEST(SolveLimits, StopBeforeAnySolution) {
    OVMathModel model;
    bench::MakeDense(model, 600, 600, 0.5, 1, 100, 5);
    OVSolveOptions options;
    options.m_pProgress = [](const OVSolveProgress*, void*) { return 1; };
    Orvanta solver;
    OVFloatSolution floats;
    floats.SetNbOfValues(2);
    OVIntSolution ints;
    OVSolveReport floatReport, intReport;
    CaptureOutput output;
    solver.CalcFloatSolution(model, floats, options, floatReport);
    solver.CalcIntSolution(model, ints, options, intReport);
    const std::string err = output.Stderr();
    EXPECT_EQ(err,
              "Concert exception caught: continuous packing problem: the solve ended interrupted, "
              "no optimal solution to read\n");
    EXPECT_EQ(floatReport.m_eOutcome, OVSolveStopped);
    EXPECT_EQ(floatReport.m_nHasSolution, 0);
    EXPECT_EQ(floats.m_nNbOfValues, 2);
    EXPECT_EQ(intReport.m_eOutcome, OVSolveStopped);
    EXPECT_EQ(intReport.m_nHasSolution, 1);
    EXPECT_EQ(ints.m_nStatus, 2);
    EXPECT_GT(ints.m_nObjective, 0);
    EXPECT_TRUE(KeepsRows(model, ints.m_pValues, ints.m_nNbOfValues));
}

// Watched solves on several threads at once, each with its own callback data and limit (run under
// ThreadSanitizer by tools/tsan.sh): every one ends on its own limit with its own report.
TEST(SolveConcurrency, WatchedSolvesOnSeveralThreadsEachEndOnTheirLimit) {
    constexpr int kThreads = 4;
    std::vector<OVMathModel> models(kThreads);
    for (OVMathModel& model : models) bench::MakeSensorNetwork(model, 500, 500, 7002);
    std::vector<Stopper> stoppers(kThreads);
    std::vector<OVSolveReport> reports(kThreads);
    std::vector<OVIntSolution> solutions(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            OVSolveOptions options;
            options.m_dTimeLimit = 1.0;
            options.m_pProgress = Progress;
            options.m_pHostData = &stoppers[static_cast<size_t>(t)];
            options.m_nProgressInterval = 20;
            Orvanta solver;
            solver.CalcIntSolution(models[static_cast<size_t>(t)], solutions[static_cast<size_t>(t)],
                                   options, reports[static_cast<size_t>(t)]);
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(testing::Message() << "thread " << t);
        const OVSolveReport& report = reports[static_cast<size_t>(t)];
        EXPECT_EQ(report.m_eOutcome, OVSolveTimeLimit);
        EXPECT_GE(stoppers[static_cast<size_t>(t)].calls, 1);
        EXPECT_FALSE(stoppers[static_cast<size_t>(t)].sawBoundBelowObjective);
        if (report.m_nHasSolution) {
            EXPECT_EQ(solutions[static_cast<size_t>(t)].m_nStatus, 2);
            EXPECT_GE(report.m_dBound, report.m_dObjective);
        }
    }
}

// Solves on four threads: the searches of a round run side by side, but node budgets fix the
// rounds and their results are taken in a fixed order, so two solves give the same values. This
// model is decided by the search before the rounds, which is the same on any number of threads,
// so one thread gives them too. (Every model that reaches the rounds takes half a minute or more.)
TEST(IntegerSearchSideBySide, FourThreadsGiveTheValuesOfOne) {
    OVMathModel model;
    bench::MakeSensorNetwork(model, 450, 450, 16);
    std::vector<std::vector<int>> values;
    for (const int threads : {4, 4, 1}) {
        OVSolveOptions options;
        options.m_nThreads = threads;
        Orvanta solver;
        OVIntSolution solution;
        OVSolveReport report;
        CaptureOutput capture;
        solver.CalcIntSolution(model, solution, options, report);
        capture.Finish();
        EXPECT_EQ(capture.Stdout() + capture.Stderr(), "");
        EXPECT_EQ(report.m_eOutcome, OVSolveOptimal);
        EXPECT_EQ(solution.m_nObjective, 152);
        EXPECT_GT(report.m_nNodes, 0);
        EXPECT_TRUE(KeepsRows(model, solution.m_pValues, solution.m_nNbOfValues));
        values.emplace_back(solution.m_pValues, solution.m_pValues + solution.m_nNbOfValues);
    }
    EXPECT_EQ(values[0], values[1]);
    EXPECT_EQ(values[0], values[2]);
}
