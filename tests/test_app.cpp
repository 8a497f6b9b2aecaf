// The orvanta-solve program, run as a user runs it: what it prints, what it writes, how it exits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedWorkDir.h"
#include "TestFiles.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;
using test_files::kWorkedExample;
using test_files::Lines;
using test_files::ReadBytes;
using test_files::WriteBytes;

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the program in the current working directory with the arguments (shell words), after the
// shell commands of `setup`. Its standard output goes to stdoutPath, and is read back only when
// that is the default file.
Outcome RunSolve(const std::string& arguments, const std::string& stdoutPath = "solve.out",
                 const std::string& setup = "") {
    const std::string command = setup + "exec '" + ORVANTA_SOLVE_PATH + "' " + arguments + " >" +
                                stdoutPath + " 2>solve.err </dev/null";
    const int status = std::system(command.c_str());
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                    stdoutPath == "solve.out" ? ReadBytes("solve.out") : std::string(),
                    ReadBytes("solve.err")};
    fs::remove("solve.out");
    fs::remove("solve.err");
    return outcome;
}

std::vector<double> Values(const std::string& line) {
    std::istringstream in(line);
    std::string label;
    in >> label;
    EXPECT_EQ("Values:", label);
    std::vector<double> values;
    for (double value; in >> value;) values.push_back(value);
    return values;
}

// The test model's optimum is not unique, so what is checked is what every optimum shares:
// x0 = x1 = 0, x(j) = j + 10 for the 500 columns j >= 2 with j mod 4 in {2, 3}, and the other
// columns within their own rows, sharing the right parts 10 (row 0) and 11 (row 1) in full.
void ExpectTestModelOptimum(const std::vector<double>& x, double tolerance) {
    ASSERT_EQ(1000u, x.size());
    EXPECT_EQ(0.0, x[0]);
    EXPECT_EQ(0.0, x[1]);
    double row0 = 0.0;
    double row1 = 0.0;
    for (int j = 2; j < 1000; ++j) {
        const double v = x[static_cast<size_t>(j)];
        if (j % 4 == 2 || j % 4 == 3) {
            EXPECT_EQ(j + 10, v) << "column " << j;
            continue;
        }
        EXPECT_GE(v, 0.0) << "column " << j;
        EXPECT_LE(v, j + 10 + tolerance) << "column " << j;
        (j % 4 == 1 ? row0 : row1) += v;
    }
    EXPECT_NEAR(10.0, row0, tolerance);
    EXPECT_NEAR(11.0, row1, tolerance);
}

// Guards the README's main command: both solutions of the test model, continuous first, the
// status line, nothing on stderr, and the LP text file in a folder "output" that the program made.
TEST(AppDemo, SolvesTheTestModelAndWritesItsFile) {
    ScopedWorkDir workDir;
    const Outcome run = RunSolve("");
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ("", run.err);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(7u, lines.size()) << run.out.substr(0, 400);
    // 21 + the sum of j + 10 over the 500 determined columns, whatever the optimal vertex.
    EXPECT_EQ("", lines[1]);
    EXPECT_EQ("Objective: 255271", lines[2]);
    EXPECT_EQ("", lines[4]);
    EXPECT_EQ("Objective: 255271", lines[5]);
    EXPECT_EQ("Integer status: 1 (proven optimal)", lines[6]);
    EXPECT_EQ('\n', run.out.back());
    // The continuous values are printed with 6 significant digits.
    ExpectTestModelOptimum(Values(lines[0]), 1e-3);
    ExpectTestModelOptimum(Values(lines[3]), 0.0);

    const fs::path file = fs::path("output") / "WSN_00_000.LP";
    const std::string written = ReadBytes(file);
    fs::remove(file);
    OVMathModel model;
    model.SetTestData();
    model.WriteOutput(0, 0);
    EXPECT_EQ(ReadBytes(file), written);
}

struct SolveCase {
    const char* arguments;
    std::string expectedOut;
};

const std::string kSolution = "Values: 2 1 0\n\nObjective: 3\n";
const std::string kStatus = "Integer status: 1 (proven optimal)\n";

// The worked example has a unique optimum (2, 1, 0), so every output is known to the byte.
const SolveCase kSolveCases[] = {
    {"example.LP", kSolution + kSolution + kStatus},
    {"--float example.LP", kSolution},
    {"example.LP --int", kSolution + kStatus},
    {"--round example.LP", kSolution + kSolution + kSolution + kStatus},
    {"example.LP --float --round", kSolution + kSolution},
};

// Guards the options: which variants run, in which order they print, and that only --write
// writes a file read from disk.
TEST(AppSolves, AFileWithEachOption) {
    ScopedWorkDir workDir;
    WriteBytes("example.LP", kWorkedExample);
    for (const SolveCase& c : kSolveCases) {
        const Outcome run = RunSolve(c.arguments);
        EXPECT_EQ(0, run.exitCode) << c.arguments;
        EXPECT_EQ(c.expectedOut, run.out) << c.arguments;
        EXPECT_EQ("", run.err) << c.arguments;
    }
    EXPECT_FALSE(fs::exists("output"));

    // The example is the file the writer makes for series 5 and experiment 7; it replaces an
    // older file of that name, and nothing else is left in the folder.
    const fs::path file = fs::path("output") / "WSN_05_007.LP";
    fs::create_directory("output");
    WriteBytes(file, "an older file\n");
    const Outcome run = RunSolve("--write 5 7 --int example.LP");
    EXPECT_EQ(0, run.exitCode);
    EXPECT_EQ(kSolution + kStatus, run.out);
    EXPECT_EQ(kWorkedExample, ReadBytes(file));
    EXPECT_EQ(std::vector<fs::path>{file},
              std::vector<fs::path>(fs::directory_iterator("output"), fs::directory_iterator()));
}

struct ExitCase {
    const char* arguments;
    int exitCode;
    // The whole of stderr, or its beginning when it ends in "...".
    const char* expectedErr;
};

bool Matches(const std::string& expected, const std::string& actual) {
    const std::string dots = "...";
    if (expected.size() >= dots.size() && expected.compare(expected.size() - 3, 3, dots) == 0)
        return actual.compare(0, expected.size() - 3, expected, 0, expected.size() - 3) == 0;
    return expected == actual;
}

const ExitCase kExitCases[] = {
    {"--bogus", 2, "orvanta-solve: unknown option '--bogus' (see orvanta-solve --help)\n"},
    {"--float --int", 2, "orvanta-solve: --float and --int exclude each other (see orvanta-solve --help)\n"},
    {"--int --round", 2, "orvanta-solve: --round rounds the continuous solution, which --int leaves out..."},
    {"--write 100 0", 2, "orvanta-solve: --write needs a series number 0..99 and an experiment number 0..999..."},
    {"--write 5", 2, "orvanta-solve: --write needs..."},
    {"--write 5 07x", 2, "orvanta-solve: --write needs..."},
    {"example.LP example.LP", 2, "orvanta-solve: more than one file: 'example.LP' and 'example.LP'..."},
    {"missing.LP", 2, "missing.LP: cannot be opened: No such file or directory\n"},
    {"bad.LP", 2, "bad.LP:3:10: expected a series number from 0 to 99 without leading zeros\n"},
    // A column without a 1 makes the continuous variant unbounded: the library says so.
    {"--float unbounded.LP", 1, "Concert exception caught: ..."},
};

// Guards the exit status and that a refusal prints its one line on stderr and nothing on stdout.
TEST(AppExits, WithItsStatusAndOneMessage) {
    ScopedWorkDir workDir;
    WriteBytes("example.LP", kWorkedExample);
    std::string bad = kWorkedExample;
    WriteBytes("bad.LP", bad.replace(bad.find("Series 5"), 8, "Series 05"));
    std::string unbounded = kWorkedExample;
    unbounded.replace(unbounded.find("y0 + y2 <= 2;\ny1 + y2"), 21, "y0 <= 2;\ny1");
    WriteBytes("unbounded.LP", unbounded);
    for (const ExitCase& c : kExitCases) {
        const Outcome run = RunSolve(c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode) << c.arguments;
        EXPECT_EQ("", run.out) << c.arguments;
        EXPECT_TRUE(Matches(c.expectedErr, run.err)) << c.arguments << ": " << run.err;
        EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << c.arguments;
    }

    const Outcome help = RunSolve("--help");
    EXPECT_EQ(0, help.exitCode);
    EXPECT_EQ(0u, help.out.find("Usage: orvanta-solve "));
    EXPECT_EQ("", help.err);

    // The integer variant of the unbounded model still solves, and is printed; the exit says
    // that the continuous one failed.
    const Outcome both = RunSolve("unbounded.LP");
    EXPECT_EQ(1, both.exitCode);
    EXPECT_EQ("Values: 2 1 2147483647\n\nObjective: 2147483647\n" + kStatus, both.out);
    EXPECT_TRUE(Matches("Concert exception caught: ...", both.err)) << both.err;

    // Output that cannot be written is no success.
    const Outcome full = RunSolve("example.LP", "/dev/full");
    EXPECT_EQ(1, full.exitCode);
    EXPECT_EQ("orvanta-solve: cannot write to standard output\n", full.err);

    // A full disk, as a file size limit (16 blocks of 512 or 1024 bytes, the shell's unit) below
    // the size of the test model's file, with SIGXFSZ ignored: the older file stays and the exit
    // says that the file was not written.
    fs::create_directory("output");
    const fs::path file = fs::path("output") / "WSN_00_000.LP";
    WriteBytes(file, "an older file\n");
    const Outcome limited = RunSolve("--float", "solve.out", "trap '' XFSZ; ulimit -f 16; ");
    EXPECT_EQ(1, limited.exitCode);
    EXPECT_EQ("", limited.out);
    EXPECT_EQ("OVMathModel::WriteOutput(): cannot write output/WSN_00_000.LP: File too large\n"
              "orvanta-solve: could not write output/WSN_00_000.LP\n",
              limited.err);
    EXPECT_EQ("an older file\n", ReadBytes(file));
    EXPECT_EQ(std::vector<fs::path>{file},
              std::vector<fs::path>(fs::directory_iterator("output"), fs::directory_iterator()));
    fs::remove_all("output");

    // A file named "output" stands where the folder must go.
    WriteBytes("output", "");
    const Outcome blocked = RunSolve("");
    EXPECT_EQ(1, blocked.exitCode);
    EXPECT_EQ("", blocked.out);
    EXPECT_TRUE(Matches("orvanta-solve: cannot create the folder \"output\": ...", blocked.err))
        << blocked.err;
}

}  // namespace
