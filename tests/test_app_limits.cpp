// orvanta-solve on a search that takes long (a sensor-network model of 1000 x 1000, which no
// solver proves within minutes): a time limit and SIGINT end it with the best solution and a status
// line that says why; a second SIGINT ends the program at once. A node limit ends a search the
// same way on every run.
#if defined(ORVANTA_SOLVE_PATH) && !defined(_WIN32)

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CsvText.h"
#include "Instances.h"
#include "ScopedWorkDir.h"
#include "SolveProgram.h"
#include "TestFiles.h"

namespace {

using test_files::ReadBytes;

struct Finished {
    int status;  // as waitpid gives it
    std::string out;
    std::string err;
};

// Starts the program on the arguments with stdout and stderr in files; after the delay sends the
// signal, once or (repeat) every half millisecond until the program ends; waits for its end.
Finished RunAndSignal(std::vector<std::string> arguments, std::chrono::milliseconds delay,
                      int signal, bool repeat) {
    const pid_t pid = StartSolve(std::move(arguments), "limits.out", "limits.err");
    if (pid < 0) return {-1, "", "spawn failed"};
    int status = 0;
    if (signal != 0) {
        std::this_thread::sleep_for(delay);
        kill(pid, signal);
        // Signals of a kind sent while one is pending arrive as one: the second is sent again
        // until one finds the program still running after the first.
        while (repeat && waitpid(pid, &status, WNOHANG) == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            kill(pid, signal);
        }
        if (repeat) return {status, ReadBytes("limits.out"), ReadBytes("limits.err")};
    }
    waitpid(pid, &status, 0);
    return {status, ReadBytes("limits.out"), ReadBytes("limits.err")};
}

class AppLimits : public ::testing::Test {
protected:
    void SetUp() override {
        OVMathModel model;
        bench::MakeSensorNetwork(model, 1000, 1000, 1);
        std::filesystem::create_directory("output");
        model.WriteOutput(1, 1);
    }
    ScopedWorkDir workDir_;
    const std::string file_ = "output/WSN_01_001.LP";
};

// A stopped search still prints its best vector (1000 values) and the reason in its status line;
// a limit is an ending (exit 0), a signal leaves the search to a later run (exit 1).
void ExpectStoppedSolution(const Finished& run, const std::string& reason, int exitCode) {
    ASSERT_TRUE(WIFEXITED(run.status)) << run.err;
    EXPECT_EQ(exitCode, WEXITSTATUS(run.status)) << run.err;
    EXPECT_EQ(0u, run.out.find("Values: ")) << run.out.substr(0, 200);
    const std::size_t status = run.out.find("\nInteger status: 2 (" + reason + ", gap ");
    EXPECT_NE(std::string::npos, status) << run.out.substr(run.out.size() > 200 ? run.out.size() - 200 : 0);
    EXPECT_EQ(run.out.size(), run.out.find('\n', status + 1) + 1);
}

// Guards against a time limit that ends the search with nothing, or without saying so.
TEST_F(AppLimits, TimeLimitPrintsTheBestSolutionAndWhy) {
    const Finished run = RunAndSignal({"--int", "--time-limit", "1", file_}, {}, 0, false);
    ExpectStoppedSolution(run, "stopped: time limit", 0);
    EXPECT_EQ("", run.err);
}

// Guards Ctrl-C: the first SIGINT stops the search and the program prints what it has and says
// what it left; the second one ends the program at once, killed by the signal as without a
// handler.
TEST_F(AppLimits, SigintStopsTheSearchAndASecondEndsTheProgram) {
    const Finished stopped = RunAndSignal({"--int", file_}, std::chrono::seconds(1), SIGINT, false);
    ExpectStoppedSolution(stopped, "interrupted", 1);
    EXPECT_EQ("orvanta-solve: stopped: the integer variant of 1 not solved (" + file_ + ")\n",
              stopped.err);
    const Finished killed = RunAndSignal({"--int", file_}, std::chrono::seconds(1), SIGINT, true);
    ASSERT_TRUE(WIFSIGNALED(killed.status)) << killed.out.substr(0, 100);
    EXPECT_EQ(SIGINT, WTERMSIG(killed.status));
}

// The seconds of the last whole progress line on stderr ("integer: 8.0 s, ..."), -1 before one.
double LastProgressSeconds(const std::string& err) {
    const std::size_t end = err.rfind('\n');
    if (end == std::string::npos) return -1;
    const std::size_t start = err.rfind('\n', end - 1);
    const std::string line = err.substr(start == std::string::npos ? 0 : start + 1, end);
    const std::string head = "integer: ";
    if (line.compare(0, head.size(), head) != 0) return -1;
    return std::strtod(line.c_str() + head.size(), nullptr);
}

// Guards a SIGINT during the rounds (8 s in: on this model, the neighbourhood searches around the
// incumbent), whose small CBC searches once neither called the progress function nor heeded a
// stop: the signal must be heard long before the time limit, so the search ends interrupted.
TEST_F(AppLimits, SigintDuringTheRoundsEndsTheSearchBeforeTheTimeLimit) {
    const pid_t pid = StartSolve({"--int", "--progress", "--time-limit", "20", file_},
                                 "limits.out", "limits.err");
    ASSERT_GT(pid, 0);
    int status = 0;
    bool ended = false;
    while (!(ended = waitpid(pid, &status, WNOHANG) == pid) &&
           LastProgressSeconds(ReadBytes("limits.err")) < 8)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(ended) << ReadBytes("limits.err");
    kill(pid, SIGINT);
    waitpid(pid, &status, 0);
    const Finished run{status, ReadBytes("limits.out"), ReadBytes("limits.err")};
    ExpectStoppedSolution(run, "interrupted", 1);
}

// Guards the progress lines against a node count that goes back (the searches that run side by
// side each tell their own count; the last line, at the end of the solve, showed a smaller one).
TEST_F(AppLimits, ProgressNodeCountNeverDrops) {
    const Finished run =
        RunAndSignal({"--int", "--progress", "--time-limit", "3", file_}, {}, 0, false);
    ASSERT_TRUE(WIFEXITED(run.status)) << run.err;
    std::vector<long long> nodes;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t end = line.rfind(" nodes");
        const std::size_t start = line.rfind(", ", end);
        ASSERT_TRUE(end != std::string::npos && start != std::string::npos) << line;
        nodes.push_back(std::stoll(line.substr(start + 2, end - start - 2)));
    }
    ASSERT_GE(nodes.size(), 2u) << run.err;
    for (std::size_t k = 1; k < nodes.size(); ++k) EXPECT_LE(nodes[k - 1], nodes[k]) << run.err;
}

// Guards --node-limit against a limit that is not passed on, not said, or not kept in the CSV:
// a model that the search does not decide in 20 nodes ends on the limit with its best solution,
// the status line says so, and the CSV line holds the outcome, at most 20 nodes and the limit,
// the same (but for the seconds) on every run and with four threads. (A model of 400 x 400, whose
// nodes take a fraction of the 1000 x 1000 model's.)
TEST(AppNodeLimit, EndsTheSearchTheSameWayOnEveryRun) {
    const ScopedWorkDir workDir;
    OVMathModel model;
    bench::MakeSensorNetwork(model, 400, 400, 7);
    std::filesystem::create_directory("output");
    model.WriteOutput(1, 2);
    const std::string file = "output/WSN_01_002.LP";
    const Outcome console = RunSolve("--int --node-limit 20 " + file);
    EXPECT_EQ(0, console.exitCode) << console.err;
    EXPECT_EQ("", console.err);
    EXPECT_NE(std::string::npos, console.out.find("\nInteger status: 2 (stopped: node limit, gap "))
        << console.out.substr(console.out.size() > 200 ? console.out.size() - 200 : 0);
    std::vector<std::string> lines;
    for (const char* threads : {"1", "1", "4"}) {
        const Outcome run = RunSolve(std::string("--int --csv - --threads ") + threads +
                                     " --node-limit 20 " + file);
        EXPECT_EQ(0, run.exitCode) << run.err;
        const std::vector<std::string> fields =
            test_files::Lines(csv_text::WithoutSeconds(run.out));
        ASSERT_EQ(2u, fields.size()) << run.out;
        lines.push_back(fields[1]);
    }
    std::vector<std::string> fields;
    std::istringstream line(lines[0]);
    for (std::string field; std::getline(line, field, ',');) fields.push_back(field);
    ASSERT_EQ(16u, fields.size()) << lines[0];
    EXPECT_EQ("node_limit", fields[6]);
    EXPECT_LE(std::stoll(fields[10]), 20);
    EXPECT_GT(std::stoll(fields[10]), 0);
    EXPECT_EQ("20", fields[13]);
    EXPECT_EQ(lines[0], lines[1]);
    // The threads' field differs; the search before the rounds is the same on any number.
    EXPECT_EQ(lines[0].substr(0, lines[0].find(",1,,20,")),
              lines[2].substr(0, lines[2].find(",4,,20,")));
}

}  // namespace

#endif
