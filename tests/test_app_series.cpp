// orvanta-solve over a series in parts, as a scheduler runs it: slices of the inputs (--shard) and
// runs that go on with the CSV of an earlier one (--resume).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include "CsvText.h"
#include "Instances.h"
#include "Resume.h"
#include "ScopedWorkDir.h"
#include "SolveProgram.h"
#include "TestFiles.h"
#include "TestModels.h"
#include "orvanta/OVMathModel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using csv_text::kCsvHeader;
using csv_text::WithoutSeconds;
using test_files::Lines;
using test_files::ReadBytes;
using test_files::WriteBytes;

// Seven small models of different sizes in the folder "series".
void WriteSeries() {
    fs::create_directories("output");
    fs::create_directories("series");
    for (int k = 0; k < 7; ++k) {
        OVMathModel model;
        test_models::FillRandom(model, 8 + k, 10 + k, 0.3, 300u + static_cast<unsigned>(k));
        model.WriteOutput(4, k);
    }
    fs::rename("output", "series/output");
}

// Guards the slices against an input in two slices or in none, and against slices that depend on
// the order of the command line: for every N, slices 1..N of the inputs given in a scrambled order
// gather, in slice order, the lines of one run over the folder; a slice without inputs solves
// nothing (not the test model) and exits 0.
TEST(AppShard, TheSlicesGatherOneRunOverTheSortedInputs) {
    ScopedWorkDir workDir;
    WriteSeries();
    const std::string scrambled =
        "series/output/WSN_04_005.LP series/output/WSN_04_001.LP series/output/WSN_04_006.LP "
        "series/output/WSN_04_000.LP series/output/WSN_04_003.LP series/output/WSN_04_002.LP "
        "series/output/WSN_04_004.LP";
    const Outcome whole = RunSolve("--csv - series/output");
    ASSERT_EQ(0, whole.exitCode) << whole.err;
    ASSERT_EQ(15u, Lines(whole.out).size());
    for (const int shards : {1, 2, 3, 7, 9}) {
        std::string gathered = kCsvHeader;
        for (int shard = 1; shard <= shards; ++shard) {
            const std::string slice = std::to_string(shard) + "/" + std::to_string(shards);
            const Outcome part = RunSolve("--shard " + slice + " --csv - " + scrambled);
            EXPECT_EQ(0, part.exitCode) << slice << ": " << part.err;
            EXPECT_EQ("", part.err) << slice;
            ASSERT_EQ(0u, part.out.find(kCsvHeader)) << slice;
            gathered += part.out.substr(part.out.find('\n') + 1);
        }
        EXPECT_EQ(WithoutSeconds(whole.out), WithoutSeconds(gathered)) << shards << " slices";
    }
    EXPECT_FALSE(fs::exists("output"));
    const Outcome bad = RunSolve("--shard 3/2 series/output");
    EXPECT_EQ(2, bad.exitCode);
    EXPECT_EQ("orvanta-solve: --shard needs a slice K/N, 1 <= K <= N <= 9999 (see orvanta-solve --help)\n",
              bad.err);
    EXPECT_EQ(2, RunSolve("--shard 1/2").exitCode);
}

// Guards --resume against a killed run's CSV at any point: cut in the header, in a line, between
// the two variants of an input, or whole, the run that goes on leaves the lines of one run (the
// header once, every input and variant once, in their order), solves only what is missing and
// keeps no cut line. A line that a stop interrupted is solved again in its place.
TEST(AppResume, GoesOnWithACsvCutAnywhere) {
    ScopedWorkDir workDir;
    WriteSeries();
    const Outcome whole = RunSolve("--csv whole.csv series/output", "/dev/null");
    ASSERT_EQ(0, whole.exitCode) << whole.err;
    const std::string full = ReadBytes("whole.csv");
    std::vector<std::size_t> cuts = {0, 1, 20, sizeof kCsvHeader - 2, full.size() - 1, full.size()};
    for (std::size_t end = full.find('\n'); end != std::string::npos; end = full.find('\n', end + 1))
        for (const std::size_t cut : {end, end + 1, end + 9}) cuts.push_back(cut);
    for (const std::size_t cut : cuts) {
        if (cut > full.size()) continue;
        WriteBytes("part.csv", full.substr(0, cut));
        // The lines kept: those before the cut that end in a line end, after the header.
        const std::size_t kept = full.rfind('\n', cut == 0 ? 0 : cut - 1);
        const std::size_t keptLines =
            cut == 0 || kept == std::string::npos ? 0 : Lines(full.substr(0, kept + 1)).size() - 1;
        const Outcome resumed = RunSolve("--resume --csv part.csv series/output");
        EXPECT_EQ(0, resumed.exitCode) << cut << ": " << resumed.err;
        EXPECT_EQ(WithoutSeconds(full), WithoutSeconds(ReadBytes("part.csv"))) << "cut at " << cut;
        // Each input solved again prints its block: "Integer status" once per integer variant.
        std::size_t solved = 0;
        for (const std::string& line : Lines(resumed.out))
            solved += line.rfind("Values: ", 0) == 0;
        EXPECT_EQ(14 - keptLines, solved) << "cut at " << cut;
    }
    // A line of a variant that a stop interrupted, third of the series: it is solved again and
    // its new line takes its place; the lines around it are kept.
    std::vector<std::string> lines = Lines(full);
    std::string interrupted = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n";
    std::string third = lines[3];
    third.replace(third.find(",optimal,"), 9, ",interrupted,");
    WriteBytes("part.csv", interrupted + third + "\n" + lines[4] + "\n");
    const Outcome resumed = RunSolve("--resume --csv part.csv series/output", "/dev/null");
    EXPECT_EQ(0, resumed.exitCode) << resumed.err;
    EXPECT_EQ(WithoutSeconds(full), WithoutSeconds(ReadBytes("part.csv")));
    // Only the integer variants: the continuous lines kept count for nothing asked.
    WriteBytes("part.csv", interrupted);
    const Outcome integer = RunSolve("--int --resume --csv part.csv series/output");
    EXPECT_EQ(0, integer.exitCode) << integer.err;
    std::string expected = interrupted;
    for (std::size_t k = 3; k < lines.size(); ++k)
        if (lines[k].find(",int,") != std::string::npos) expected += lines[k] + "\n";
    EXPECT_EQ(WithoutSeconds(expected), WithoutSeconds(ReadBytes("part.csv")));
}

// Guards --resume against writing into a file that is not this version's CSV (another header: the
// ten columns of older runs; a folder), or that holds lines of other settings, which would mix two
// studies in one file; the file stays as it was and the exit says why.
TEST(AppResume, RefusesAFileThatIsNotThisVersionsCsv) {
    ScopedWorkDir workDir;
    WriteSeries();
    const std::string older =
        "file,variant,rows,columns,ones,objective,status,bound,gap,seconds\na.LP,int,1,1,1,1,"
        "optimal,1,0,0.1\n";
    WriteBytes("older.csv", older);
    fs::create_directory("folder");
    ASSERT_EQ(0, RunSolve("--time-limit 60 --csv other.csv series/output", "/dev/null").exitCode);
    const std::string other = ReadBytes("other.csv");
    struct Case {
        const char* arguments;
        const char* expectedErr;
    };
    const Case cases[] = {
        {"--resume --csv older.csv series/output",
         "orvanta-solve: --resume: 'older.csv' does not begin with the CSV header of this version (file,"
         "variant,rows,columns,ones,objective,status,bound,gap,seconds,nodes,threads,time_limit,"
         "node_limit,gap_limit,version)\n"},
        {"--resume --threads 2 --time-limit 60 --csv other.csv series/output",
         "orvanta-solve: --resume: line 2 of 'other.csv' was solved with other settings (threads, "
         "time_limit, node_limit, gap_limit, version: 1,60,,,"
         ORVANTA_VERSION_TEXT "; this run: 2,60,,," ORVANTA_VERSION_TEXT ")\n"},
        {"--resume --node-limit 5 --time-limit 60 --csv other.csv series/output",
         "orvanta-solve: --resume: line 2 of 'other.csv' was solved with other settings (threads, "
         "time_limit, node_limit, gap_limit, version: 1,60,,,"
         ORVANTA_VERSION_TEXT "; this run: 1,60,5,," ORVANTA_VERSION_TEXT ")\n"},
        {"--resume --csv folder series/output",
         "orvanta-solve: --resume goes on with a regular file: 'folder' is not one\n"},
        {"--resume --csv - series/output",
         "orvanta-solve: --resume goes on with a CSV file: it needs --csv FILE (see orvanta-solve "
         "--help)\n"},
        {"--resume --csv r.csv",
         "orvanta-solve: --resume goes on with the inputs: it needs at least one (see "
         "orvanta-solve --help)\n"},
        {"--resume series/output",
         "orvanta-solve: --resume goes on with a CSV file: it needs --csv FILE (see orvanta-solve "
         "--help)\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunSolve(c.arguments);
        EXPECT_EQ(2, run.exitCode) << c.arguments;
        EXPECT_EQ("", run.out) << c.arguments;
        EXPECT_EQ(c.expectedErr, run.err) << c.arguments;
    }
    EXPECT_EQ(older, ReadBytes("older.csv"));
    EXPECT_EQ(other, ReadBytes("other.csv"));
}

// Guards the way on after SIGTERM, what a scheduler sends at its time limit: the stopped batch
// keeps the interrupted search's line and exits 1 naming what it left; the same command with
// --resume solves the interrupted input again and the rest, and the CSV then holds each input
// and variant once, none of them interrupted.
TEST(AppResume, GoesOnAfterSigterm) {
    ScopedWorkDir workDir;
    OVMathModel model;
    bench::MakeSensorNetwork(model, 1000, 1000, 1);
    fs::create_directory("output");
    model.WriteOutput(1, 1);
    test_files::WriteBytes("small.LP", test_files::kWorkedExample);
    std::vector<std::string> arguments = {ORVANTA_SOLVE_PATH, "--int",    "--time-limit",
                                          "3",                "--csv",    "r.csv",
                                          "output/WSN_01_001.LP", "small.LP"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "stop.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, ORVANTA_SOLVE_PATH, &files, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&files);
    // A second into the search: it has a solution by then, and no limit has ended it.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(1, WEXITSTATUS(status));
    EXPECT_EQ("orvanta-solve: stopped: 1 of 2 inputs not solved (small.LP); the integer variant "
              "of 1 not solved (output/WSN_01_001.LP)\n",
              ReadBytes("stop.err"));
    const std::vector<std::string> stopped = Lines(ReadBytes("r.csv"));
    ASSERT_EQ(2u, stopped.size());
    EXPECT_NE(std::string::npos, stopped[1].find(",int,1000,1000,")) << stopped[1];
    EXPECT_NE(std::string::npos, stopped[1].find(",interrupted,")) << stopped[1];

    const Outcome resumed =
        RunSolve("--int --time-limit 3 --resume --csv r.csv output/WSN_01_001.LP small.LP",
                 "/dev/null");
    EXPECT_EQ(0, resumed.exitCode) << resumed.err;
    const std::vector<std::string> lines = Lines(ReadBytes("r.csv"));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(kCsvHeader, lines[0] + "\n");
    EXPECT_EQ(0u, lines[1].find("output/WSN_01_001.LP,int,1000,1000,")) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find(",time_limit,")) << lines[1];
    EXPECT_EQ(0u, lines[2].find("small.LP,int,2,3,4,3,optimal,3,0,")) << lines[2];
}

// The complete CSV of one run over the series, and its lines (the header first).
std::string WholeRun(std::vector<std::string>& lines) {
    const Outcome whole = RunSolve("--csv whole.csv series/output", "/dev/null");
    EXPECT_EQ(0, whole.exitCode) << whole.err;
    const std::string full = ReadBytes("whole.csv");
    lines = Lines(full);
    return full;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t k = from; k < to && k < lines.size(); ++k) text += lines[k] + "\n";
    return text;
}

// Guards --resume against cutting the CSV at a malformed line and deleting the complete lines
// after it: a line anywhere that this version does not write is refused with exit 2, the line
// named and the file left as it was.
TEST(AppResume, RefusesAMalformedLineAnywhere) {
    ScopedWorkDir workDir;
    WriteSeries();
    std::vector<std::string> lines;
    const std::string full = WholeRun(lines);
    ASSERT_EQ(15u, lines.size());
    const std::string head = Joined(lines, 0, 3);
    const std::string tail = Joined(lines, 4, lines.size());
    std::string nul = lines[3];
    nul.insert(nul.find(','), 1, '\0');
    struct Case {
        const char* name;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"extra field", head + lines[3] + ",x\n" + tail, 4},
        {"field short", head + lines[3].substr(lines[3].find(',') + 1) + "\n" + tail, 4},
        {"blank line", head + "\n" + Joined(lines, 3, lines.size()), 4},
        {"stray quote", head + "\"" + lines[3] + "\n" + tail, 4},
        {"quote inside a field", head + "a\"b" + lines[3] + "\n" + tail, 4},
        {"NUL", head + nul + "\n" + tail, 4},
        {"carriage return", head + lines[3] + "\r\n" + tail, 4},
        {"header again", full + full, 16},
        {"comment at the end", full + "# checked by hand\n", 16},
    };
    for (const Case& c : cases) {
        WriteBytes("case.csv", c.text);
        const Outcome run = RunSolve("--resume --csv case.csv series/output");
        EXPECT_EQ(2, run.exitCode) << c.name;
        EXPECT_EQ("", run.out) << c.name;
        EXPECT_EQ("orvanta-solve: --resume: line " + std::to_string(c.line) +
                      " of 'case.csv' is not a line of this version's CSV; the file is left as it "
                      "was\n",
                  run.err)
            << c.name;
        EXPECT_EQ(c.text, ReadBytes("case.csv")) << c.name;
    }
    WriteBytes("case.csv", full + lines[5] + "\n");
    const Outcome twice = RunSolve("--resume --csv case.csv series/output");
    EXPECT_EQ(2, twice.exitCode);
    EXPECT_EQ("orvanta-solve: --resume: line 16 of 'case.csv' repeats the file and variant of line "
              "6; the file is left as it was\n",
              twice.err);
    EXPECT_EQ(full + lines[5] + "\n", ReadBytes("case.csv"));
}

// Guards the order of a resumed CSV whatever the moment of the stop: a CSV missing any one line
// (a stop between an input's two variants, or jobs that finished out of order), or holding an
// interrupted line anywhere, is put back in the order of one run; a line of a file that this run
// does not solve is kept where it was.
TEST(AppResume, KeepsEveryCompleteLineInTheOrderOfOneRun) {
    ScopedWorkDir workDir;
    WriteSeries();
    std::vector<std::string> lines;
    const std::string full = WholeRun(lines);
    for (std::size_t gap = 1; gap < lines.size(); ++gap) {
        for (const bool interrupted : {false, true}) {
            std::string line = lines[gap];
            const std::size_t status = line.find(",optimal,");
            ASSERT_NE(std::string::npos, status) << line;
            line.replace(status, 9, ",interrupted,");
            WriteBytes("part.csv", Joined(lines, 0, gap) + (interrupted ? line + "\n" : "") +
                                       Joined(lines, gap + 1, lines.size()));
            const Outcome resumed = RunSolve("--resume --csv part.csv series/output");
            EXPECT_EQ(0, resumed.exitCode) << gap << ": " << resumed.err;
            EXPECT_EQ(WithoutSeconds(full), WithoutSeconds(ReadBytes("part.csv")))
                << "line " << gap + 1 << (interrupted ? " interrupted" : " missing");
            // Only the missing variant is solved again.
            EXPECT_EQ(1u, std::count(resumed.out.begin(), resumed.out.end(), 'V')) << gap;
        }
    }
    std::string other = lines[3];
    other.replace(0, other.find(','), "elsewhere/other.LP");
    const std::string withOther =
        Joined(lines, 0, 4) + other + "\n" + Joined(lines, 4, lines.size());
    WriteBytes("part.csv", withOther);
    EXPECT_EQ(0, RunSolve("--resume --csv part.csv series/output").exitCode);
    EXPECT_EQ(withOther, ReadBytes("part.csv"));
}

// Guards a name that holds a line end: its quoted record over two lines is one line of the CSV,
// so that a resume finds it and everything else done and leaves the file as it was.
TEST(AppResume, ANameHoldingALineEndIsOneLine) {
    ScopedWorkDir workDir;
    fs::create_directory("in");
    WriteBytes("in/a\nb.LP", test_files::kWorkedExample);
    WriteBytes("in/c.LP", test_files::kWorkedExample);
    ASSERT_EQ(0, RunSolve("--csv r.csv in", "/dev/null").exitCode);
    const std::string before = ReadBytes("r.csv");
    ASSERT_EQ(0u, before.find(std::string(kCsvHeader) + "\"in/a\nb.LP\",float,")) << before;
    const Outcome resumed = RunSolve("--resume --csv r.csv in");
    EXPECT_EQ(0, resumed.exitCode) << resumed.err;
    EXPECT_EQ("", resumed.out);
    EXPECT_EQ(before, ReadBytes("r.csv"));
    // Cut anywhere in that record, in its name too, it is solved again.
    const std::size_t second = before.find("\nin/c.LP");
    for (std::size_t cut = sizeof kCsvHeader; cut < before.find('\n', second + 1); cut += 3) {
        WriteBytes("r.csv", before.substr(0, cut));
        const Outcome again = RunSolve("--resume --csv r.csv in", "/dev/null");
        EXPECT_EQ(0, again.exitCode) << cut << ": " << again.err;
        EXPECT_EQ(WithoutSeconds(before), WithoutSeconds(ReadBytes("r.csv"))) << "cut at " << cut;
    }
}

// Guards one CSV against two runs at once, which mixed and duplicated their lines: while another
// process holds the file's lock, a run on it is refused with one line, exit 2, the file as it was.
TEST(AppResume, ASecondRunOnTheCsvIsRefused) {
    ScopedWorkDir workDir;
    test_files::WriteBytes("small.LP", test_files::kWorkedExample);
    WriteBytes("r.csv", kCsvHeader);
    const int held = open("r.csv", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX | LOCK_NB));
    for (const char* arguments : {"--csv r.csv small.LP", "--resume --csv r.csv small.LP"}) {
        const Outcome run = RunSolve(arguments);
        EXPECT_EQ(2, run.exitCode) << arguments;
        EXPECT_EQ("", run.out) << arguments;
        EXPECT_EQ("orvanta-solve: another run is writing r.csv\n", run.err) << arguments;
        EXPECT_EQ(kCsvHeader, ReadBytes("r.csv")) << arguments;
    }
    close(held);
    EXPECT_EQ(0, RunSolve("--resume --csv r.csv small.LP", "/dev/null").exitCode);
    EXPECT_EQ(2u, Lines(ReadBytes("r.csv")).size() - 1);
}

// Guards the signals a scheduler or a dropped connection sends during the last solve of a run:
// SIGTERM and SIGHUP stop it as SIGINT does, say on stderr what is left, exit 1, and the same
// command with --resume solves that variant again.
TEST(AppResume, EveryStopSignalIsSaidAndResumable) {
    ScopedWorkDir workDir;
    OVMathModel model;
    bench::MakeSensorNetwork(model, 1000, 1000, 1);
    fs::create_directory("output");
    model.WriteOutput(1, 1);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        fs::remove("r.csv");
        const pid_t pid = StartSolve(
            {"--int", "--time-limit", "3", "--csv", "r.csv", "output/WSN_01_001.LP"},
                                     "stop.out", "stop.err");
        ASSERT_GT(pid, 0);
        // A second into the search: it has a solution by then, and no limit has ended it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(1, WEXITSTATUS(status)) << signal;
        EXPECT_EQ("orvanta-solve: stopped: the integer variant of 1 not solved "
                  "(output/WSN_01_001.LP)\n",
                  ReadBytes("stop.err"))
            << signal;
        const std::vector<std::string> stopped = Lines(ReadBytes("r.csv"));
        ASSERT_EQ(2u, stopped.size()) << signal;
        EXPECT_NE(std::string::npos, stopped[1].find(",interrupted,")) << stopped[1];
    }
    const Outcome resumed = RunSolve(
        "--int --time-limit 3 --resume --csv r.csv output/WSN_01_001.LP", "/dev/null");
    EXPECT_EQ(0, resumed.exitCode) << resumed.err;
    const std::vector<std::string> lines = Lines(ReadBytes("r.csv"));
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[1].find(",time_limit,")) << lines[1];
}

// Guards the CSV reader of --resume: quoted names (a comma or a quote in a file's name) are the
// names the program wrote.
TEST(AppResume, SplitsQuotedFields) {
    std::vector<std::string> fields;
    ASSERT_TRUE(orvanta_app::SplitCsvLine("\"a,b \"\"c\"\".LP\",int,,1", fields));
    EXPECT_EQ((std::vector<std::string>{"a,b \"c\".LP", "int", "", "1"}), fields);
    EXPECT_FALSE(orvanta_app::SplitCsvLine("\"a,int", fields));
}

}  // namespace
