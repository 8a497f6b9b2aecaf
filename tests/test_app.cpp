// The orvanta-solve program, run as a user runs it: what it prints, what it writes, how it exits.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "CsvSchema.h"
#include "CsvText.h"
#include "Job.h"
#include "Sinks.h"
#include "ScopedWorkDir.h"
#include "SolveProgram.h"
#include "TestFiles.h"
#include "TestModels.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;
using csv_text::kCsvHeader;
using csv_text::WithoutSeconds;
using test_files::kWorkedExample;
using test_files::Lines;
using test_files::ReadBytes;
using test_files::WriteBytes;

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
    // The continuous values are printed in full precision.
    ExpectTestModelOptimum(Values(lines[0]), 1e-9);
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

const ExitCase kExitCases[] = {
    {"--bogus", 2, "orvanta-solve: unknown option '--bogus' (see orvanta-solve --help)\n"},
    {"--float --int", 2, "orvanta-solve: --float and --int exclude each other (see orvanta-solve --help)\n"},
    {"--int --round", 2, "orvanta-solve: --round rounds the continuous solution, which --int leaves out..."},
    {"--write 100 0", 2, "orvanta-solve: --write needs a series number 0..99 and an experiment number 0..999..."},
    {"--write 5", 2, "orvanta-solve: --write needs..."},
    {"--write 5 07x", 2, "orvanta-solve: --write needs..."},
    {"--write 5 7 example.LP example.LP", 2, "orvanta-solve: --write writes one model: it takes one input..."},
    {"--export-mps x.mps example.LP example.LP", 2, "orvanta-solve: --export-mps writes one model: it takes one input..."},
    // An unset "$FILE" must not fall back to the test model and overwrite its file.
    {"''", 2, "orvanta-solve: an empty input name (see orvanta-solve --help)\n"},
    {"--jobs 0 example.LP", 2, "orvanta-solve: --jobs needs a number of jobs 1..1024..."},
    {"--threads 0 example.LP", 2, "orvanta-solve: --threads needs a number of threads 1..256..."},
    {"--time-limit 0 example.LP", 2, "orvanta-solve: --time-limit needs a number of seconds above 0..."},
    {"--gap 1,5 example.LP", 2, "orvanta-solve: --gap needs a relative gap of 0 or more..."},
    // A node limit is whole and at least 1: 0, a sign, a fraction or a number past 10^18 is no
    // limit and must not run the solve unbounded.
    {"--node-limit 0 example.LP", 2, "orvanta-solve: --node-limit needs a number of nodes 1..10^18..."},
    {"--node-limit -5 example.LP", 2, "orvanta-solve: --node-limit needs..."},
    {"--node-limit +5 example.LP", 2, "orvanta-solve: --node-limit needs..."},
    {"--node-limit 1.5 example.LP", 2, "orvanta-solve: --node-limit needs..."},
    {"--node-limit 1000000000000000001 example.LP", 2, "orvanta-solve: --node-limit needs..."},
    {"--node-limit", 2, "orvanta-solve: --node-limit needs..."},
    {"--csv", 2, "orvanta-solve: --csv needs a file name..."},
    {"empty", 2, "orvanta-solve: the folder 'empty' holds no *.LP, *.lp or *.mps file..."},
    {"--solutions sol example.LP empty/../example.LP", 2,
     "orvanta-solve: 'example.LP' and 'empty/../example.LP' give the same solution files example.*.sol..."},
    {"-- --float", 2, "--float: cannot be opened: No such file or directory\n"},
    {"missing.LP", 2, "missing.LP: cannot be opened: No such file or directory\n"},
    {"bad.LP", 2, "bad.LP:3:10: expected a series number from 0 to 99 without leading zeros\n"},
    // A column without a 1 makes the continuous variant unbounded: the library says so.
    {"--float unbounded.LP", 1, "Concert exception caught: ..."},
    // An output that would destroy a model is refused before anything is read or written.
    {"--csv example.LP example.LP", 2,
     "orvanta-solve: --csv would overwrite the input 'example.LP' (see orvanta-solve --help)\n"},
    {"--int --csv example.LP", 2,
     "orvanta-solve: --csv would overwrite 'example.LP', which holds a model..."},
    {"--export-lp ./example.LP example.LP", 2,
     "orvanta-solve: --export-lp would overwrite the input 'example.LP'..."},
    {"--export-mps bad.LP example.LP", 2,
     "orvanta-solve: --export-mps would overwrite 'bad.LP', which holds a model..."},
    {"--write 5 7 output/../output/WSN_05_007.LP", 2,
     "orvanta-solve: --write would overwrite the input 'output/../output/WSN_05_007.LP'..."},
    {"--csv r.csv --export-mps ./r.csv example.LP", 2,
     "orvanta-solve: --csv and --export-mps name the same file './r.csv'..."},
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
    fs::create_directory("empty");
    fs::create_directory("output");
    WriteBytes("output/WSN_05_007.LP", kWorkedExample);
    for (const ExitCase& c : kExitCases) {
        const Outcome run = RunSolve(c.arguments);
        EXPECT_EQ(c.exitCode, run.exitCode) << c.arguments;
        EXPECT_EQ("", run.out) << c.arguments;
        EXPECT_TRUE(Matches(c.expectedErr, run.err)) << c.arguments << ": " << run.err;
        EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << c.arguments;
    }
    EXPECT_EQ(kWorkedExample, ReadBytes("example.LP"));
    EXPECT_EQ(kWorkedExample, ReadBytes("output/WSN_05_007.LP"));
    EXPECT_FALSE(fs::exists("r.csv"));
    fs::remove_all("output");

    for (const char* option : {"--help", "-h"}) {
        const Outcome help = RunSolve(option);
        EXPECT_EQ(0, help.exitCode);
        EXPECT_EQ(0u, help.out.find("Usage: orvanta-solve "));
        EXPECT_EQ("", help.err);
    }
    const Outcome version = RunSolve("--version");
    EXPECT_EQ(0, version.exitCode);
    EXPECT_EQ(std::string("orvanta-solve (Orvanta) ") + ORVANTA_VERSION_TEXT + "\n", version.out);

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
    // the size of the test model's file, with SIGXFSZ left as the shell has it: the program
    // ignores the signal, the older file stays and the exit says that the file was not written.
    fs::create_directory("output");
    const fs::path file = fs::path("output") / "WSN_00_000.LP";
    WriteBytes(file, "an older file\n");
    const Outcome limited = RunSolve("--float", "solve.out", "ulimit -f 16; ");
    EXPECT_EQ(1, limited.exitCode);
    EXPECT_EQ("", limited.out);
    EXPECT_EQ("orvanta-solve: cannot write output/WSN_00_000.LP: File too large\n", limited.err);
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

// A folder of small models as a series writes them, with one whose continuous variant fails.
void WriteSeries() {
    fs::create_directory("output");
    for (int k = 0; k < 6; ++k) {
        OVMathModel model;
        test_models::FillRandom(model, 12 + k, 18 + 2 * k, 0.3, 100u + static_cast<unsigned>(k));
        model.WriteOutput(3, k);
    }
    std::string unbounded = kWorkedExample;
    unbounded.replace(unbounded.find("y0 + y2 <= 2;\ny1 + y2"), 21, "y0 <= 2;\ny1");
    WriteBytes("output/WSN_03_100.LP", unbounded);
}


// Guards the CSV of a folder against the runs of its files one by one: the same lines in the
// folder's name order, under one header, with the exact status words and empty fields.
TEST(AppBatch, CsvOfAFolderEqualsTheSingleRuns) {
    ScopedWorkDir workDir;
    WriteSeries();
    const Outcome folder = RunSolve("--csv - output");
    EXPECT_EQ(1, folder.exitCode);
    ASSERT_EQ(0u, folder.out.find(kCsvHeader));
    std::string singles = kCsvHeader;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("output")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const Outcome single = RunSolve("--csv - output/" + name);
        singles += single.out.substr(single.out.find('\n') + 1);
    }
    EXPECT_EQ(WithoutSeconds(singles), WithoutSeconds(folder.out));
    EXPECT_EQ(15u, Lines(folder.out).size());
    // The unbounded continuous variant: no objective, bound or gap; its integer variant solves.
    EXPECT_NE(std::string::npos,
              WithoutSeconds(folder.out).find("output/WSN_03_100.LP,float,2,3,2,,unbounded,,,,0,1,,,,"))
        << folder.out;
    EXPECT_NE(std::string::npos, folder.out.find("output/WSN_03_000.LP,int,12,18,"));
}

// Guards the order of everything printed: with 4 threads every byte of standard output and
// standard error (the library's failure line and a refused file among it) equals 1 thread's.
TEST(AppBatch, FourJobsPrintWhatOneJobPrints) {
    ScopedWorkDir workDir;
    WriteSeries();
    std::string bad = kWorkedExample;
    WriteBytes("bad.LP", bad.replace(bad.find("Series 5"), 8, "Series 05"));
    const std::string inputs = " output/WSN_03_003.LP bad.LP output --round";
    const Outcome one = RunSolve("--jobs 1" + inputs);
    const Outcome four = RunSolve("--jobs 4" + inputs);
    EXPECT_EQ(2, one.exitCode);
    EXPECT_EQ(one.exitCode, four.exitCode);
    EXPECT_EQ(one.out, four.out);
    EXPECT_EQ(one.err, four.err);
    EXPECT_EQ(0u, one.out.find("== output/WSN_03_003.LP\nValues: "));
    EXPECT_NE(std::string::npos, one.out.find("\n== output/WSN_03_100.LP\nValues: 2 1 2147483647\n"));
    EXPECT_EQ(0u, one.err.find("bad.LP:3:10: expected a series number from 0 to 99 without leading zeros\n"
                               "Concert exception caught: "))
        << one.err;
}

// Guards the solution files: one per input and variant, "INDEX VALUE", each value the very double
// the console shows (the shortest text that reads back to it: the engine's 0.49999999999949996 is
// not 0.5).
TEST(AppBatch, SolutionFilesInFullPrecision) {
    ScopedWorkDir workDir;
    std::string triangle = kWorkedExample;
    triangle.replace(triangle.find("#!ROWS 2"), 8, "#!ROWS 3");
    triangle.replace(triangle.find("#!CONSTRAINTS 2"), std::string::npos,
                     "#!CONSTRAINTS 3\ny0 + y1 <= 1;\ny1 + y2 <= 1;\ny0 + y2 <= 1;\n\n");
    WriteBytes("triangle.LP", triangle);
    WriteBytes("example.LP", kWorkedExample);
    const Outcome run = RunSolve("--solutions sol --csv results.csv triangle.LP example.LP");
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("", run.err);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_LE(2u, lines.size());
    EXPECT_EQ("== triangle.LP", lines[0]);
    std::istringstream shown(lines[1].substr(8));
    std::string expected;
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) {
        std::string value;
        shown >> value;
        const double x = std::strtod(value.c_str(), nullptr);
        EXPECT_NEAR(0.5, x, 1e-9) << value;
        // Shortest: one digit less would not read back to the same double.
        EXPECT_NE(x, std::strtod(value.substr(0, value.size() - 1).c_str(), nullptr)) << value;
        sum += x;
        expected += std::to_string(j) + " " + value + "\n";
    }
    EXPECT_EQ(expected, ReadBytes("sol/triangle.float.sol"));
    EXPECT_EQ("0 0\n1 0\n2 1\n", ReadBytes("sol/triangle.int.sol"));
    EXPECT_EQ("0 2\n1 1\n2 0\n", ReadBytes("sol/example.float.sol"));
    EXPECT_EQ("0 2\n1 1\n2 0\n", ReadBytes("sol/example.int.sol"));
    EXPECT_EQ(4, std::distance(fs::directory_iterator("sol"), fs::directory_iterator()));
    const std::vector<std::string> csv = Lines(ReadBytes("results.csv"));
    ASSERT_EQ(5u, csv.size());
    EXPECT_EQ(kCsvHeader, csv[0] + "\n");
    EXPECT_EQ(0u, csv[1].find("triangle.LP,float,3,3,6,"));
    EXPECT_EQ(sum, std::strtod(csv[1].c_str() + 24, nullptr)) << csv[1];
    EXPECT_EQ("triangle.LP,int,3,3,6,1,optimal,1,0,", csv[2].substr(0, 36));
    EXPECT_EQ("example.LP,float,2,3,4,3,optimal,3,0,", csv[3].substr(0, 37));
    EXPECT_EQ("example.LP,int,2,3,4,3,optimal,3,0,", csv[4].substr(0, 35));
}

// Guards the CSV's lines against depending on the run they come from: GNU parallel running one
// orvanta-solve per input (here on this machine, 2 at a time) gathers the lines of a single run
// over the folder. The README's recipe over ssh is run for real by make test-recipes.
TEST(AppBatch, GnuParallelGathersTheLinesOfOneRun) {
    ScopedWorkDir workDir;
    WriteSeries();
    ASSERT_EQ(0, std::system("command -v parallel >/dev/null 2>&1"))
        << "GNU parallel is missing (Debian package parallel; tools/install-deps.sh test installs it)";
    const std::string folder = fs::path(ORVANTA_SOLVE_PATH).parent_path().string();
    const std::string command =
        "PATH='" + folder + "':\"$PATH\" parallel -j 2 --keep-order orvanta-solve --csv - {} "
        "::: output/*.LP 2>parallel.err | awk 'NR == 1 || !/^file,variant,/' > gathered.csv";
    std::system(command.c_str());
    const Outcome single = RunSolve("--csv - output");
    EXPECT_EQ(15u, Lines(single.out).size());
    EXPECT_EQ(WithoutSeconds(single.out), WithoutSeconds(ReadBytes("gathered.csv")))
        << ReadBytes("parallel.err");
}

// Guards the mapping of every outcome to the CSV's status word and the status line's reason.
TEST(AppReport, EveryOutcomeHasItsWordAndLine) {
    struct Case {
        OVSolveOutcome outcome;
        const char* word;
        int status;
        const char* line;
    };
    const Case cases[] = {
        {OVSolveOptimal, "optimal", 1, "Integer status: 1 (proven optimal)\n"},
        {OVSolveGapReached, "gap", 2, "Integer status: 2 (stopped: gap reached, gap 0.83%)\n"},
        {OVSolveTimeLimit, "time_limit", 2, "Integer status: 2 (stopped: time limit, gap 0.83%)\n"},
        {OVSolveStopped, "interrupted", 2, "Integer status: 2 (interrupted, gap 0.83%)\n"},
        {OVSolveInfeasible, "infeasible", 2, "Integer status: 2 (not proven optimal)\n"},
        {OVSolveUnbounded, "unbounded", 2, "Integer status: 2 (not proven optimal)\n"},
        {OVSolveFailed, "failed", 2, "Integer status: 2 (not proven optimal)\n"},
        {OVSolveNotRun, "failed", 2, "Integer status: 2 (not proven optimal)\n"},
        {OVSolveNodeLimit, "node_limit", 2, "Integer status: 2 (stopped: node limit, gap 0.83%)\n"},
        // A code from a later library, unknown here, reads as a failure (15: the largest value
        // that the enumeration can hold without a fixed type).
        {static_cast<OVSolveOutcome>(15), "failed", 2, "Integer status: 2 (not proven optimal)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.word, orvanta_results::StatusWord(c.outcome)) << c.outcome;
        OVIntSolution solution;
        solution.m_nStatus = c.status;
        OVSolveReport report;
        report.m_eOutcome = c.outcome;
        report.m_dGap = 0.0083;
        EXPECT_EQ(c.line, orvanta_app::StatusLine(solution, report)) << c.outcome;
    }
    OVIntSolution solution;
    solution.m_nStatus = 2;
    OVSolveReport report;
    report.m_eOutcome = OVSolveTimeLimit;
    report.m_dGap = HUGE_VAL;
    EXPECT_EQ("Integer status: 2 (stopped: time limit, no bound)\n", orvanta_app::StatusLine(solution, report));
    EXPECT_EQ("a", orvanta_results::CsvField("a"));
    EXPECT_EQ("\"a,b \"\"c\"\"\"", orvanta_results::CsvField("a,b \"c\""));
}

}  // namespace

namespace {

// Guards a JSON line against a name that would break it: line ends and other control
// characters, quotes and backslashes escaped; no value, no bound: null.
TEST(AppReport, JsonLineEscapesTheNameAndNullsWhatIsMissing) {
    orvanta_results::SolveRecord record;
    record.hasFile = true;
    record.file = "a\nb\\\"\x01";
    const std::string line = orvanta_app::JsonLine(record);
    EXPECT_EQ(0u, line.find("{\"file\":\"a\\u000ab\\\\\\\"\\u0001\",\"variant\":\"int\","));
    EXPECT_NE(std::string::npos, line.find("\"objective\":null,\"status\":\"failed\",\"bound\":null"));
    EXPECT_EQ("}\n", line.substr(line.size() - 2));
    EXPECT_EQ(1, std::count(line.begin(), line.end(), '\n'));
}

}  // namespace
