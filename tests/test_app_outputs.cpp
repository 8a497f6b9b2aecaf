// What orvanta-solve writes besides standard output, and what it says when a run stops early: every
// output file is written whole or not at all, a failure is one line and exit 1, no link planted in
// a folder is written through, and a stop that leaves something unsolved names it.
#if defined(ORVANTA_SOLVE_PATH) && !defined(_WIN32)

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CsvText.h"
#include "ScopedWorkDir.h"
#include "SolveProgram.h"
#include "TestFiles.h"
#include "TestModels.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;
using test_files::kWorkedExample;
using test_files::ReadBytes;
using test_files::WriteBytes;

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A model whose every output is larger than 1 KiB: 100 rows, 400 columns.
void WriteLargerModel() {
    OVMathModel model;
    test_models::FillRandom(model, 100, 400, 0.05, 17u);
    fs::create_directory("output");
    model.WriteOutput(0, 1);
    fs::rename("output/WSN_00_001.LP", "model.LP");
}

struct OutputCase {
    const char* option;  // the option and its value, the target below "out" ("output" for --write)
    const char* target;  // the file that the option writes
};

const OutputCase kOutputs[] = {
    {"--write 0 0", "output/WSN_00_000.LP"},
    {"--export-mps out/m.mps", "out/m.mps"},
    {"--export-mps out/m.mps.gz", "out/m.mps.gz"},
    {"--export-lp out/m.lp", "out/m.lp"},
    {"--solutions out", "out/model.float.sol"},
};

struct FailureKind {
    const char* name;
    // Shell commands before the program, and the link (to a device) or older file at the target.
    const char* setup;
    const char* device;
    const char* error;
};

const FailureKind kFailures[] = {
    {"a full disk", "", "/dev/full", "No space left on device"},
    // 2 blocks of 512 bytes (dash's unit), with SIGXFSZ as the shell leaves it: default.
    {"a file size limit", "ulimit -f 2; ", nullptr, "File too large"},
};

// Guards against failures reported as success and files cut mid-line: each output whole-file
// output under each failure is one line naming the file and its error, exit 1, an older file of
// that name kept as it was, and no temporary file left beside it.
TEST(AppOutputs, AFailedWriteIsSaidAndKeepsTheOlderFile) {
    for (const FailureKind& failure : kFailures) {
        for (const OutputCase& output : kOutputs) {
            SCOPED_TRACE(std::string(failure.name) + ", " + output.option);
            ScopedWorkDir workDir;
            WriteLargerModel();
            fs::create_directories("out");
            const fs::path target = output.target;
            if (failure.device != nullptr)
                fs::create_symlink(failure.device, target);
            else
                WriteBytes(target, "an older file\n");
            const std::set<std::string> before = Names(target.parent_path());
            const Outcome run =
                RunSolve(std::string("--float ") + output.option + " model.LP", "/dev/null",
                         failure.setup);
            EXPECT_EQ(1, run.exitCode);
            EXPECT_EQ("orvanta-solve: cannot write " + target.string() + ": " + failure.error + "\n",
                      run.err);
            EXPECT_EQ(before, Names(target.parent_path()));
            if (failure.device != nullptr)
                EXPECT_TRUE(fs::is_symlink(target));
            else
                EXPECT_EQ("an older file\n", ReadBytes(target));
        }
    }
}

// The CSV grows line by line, so it has no older file to keep: a failed write of it is said. Its
// 17 lines from 8 inputs outgrow one block of 512 bytes, the message on stderr does not.
TEST(AppOutputs, AFailedCsvWriteIsSaid) {
    for (const FailureKind& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        ScopedWorkDir workDir;
        fs::create_directory("in");
        for (int k = 0; k < 8; ++k) WriteBytes("in/" + std::to_string(k) + ".LP", kWorkedExample);
        if (failure.device != nullptr) fs::create_symlink(failure.device, "r.csv");
        const Outcome run = RunSolve("--csv r.csv in", "/dev/null",
                                     failure.device != nullptr ? "" : "ulimit -f 1; ");
        EXPECT_EQ(1, run.exitCode);
        EXPECT_EQ(std::string("orvanta-solve: cannot write r.csv: ") + failure.error + "\n",
                  run.err);
    }
}

// Guards against writing through a planted link: a link at a solution file's name, or at the LP
// text file's former fixed temporary name, leaves the link's target as it was; special files are
// written directly (a device, /dev/stdout), never renamed over.
TEST(AppOutputs, LinksAreNotWrittenThroughAndDevicesAreWrittenDirectly) {
    ScopedWorkDir workDir;
    WriteBytes("example.LP", kWorkedExample);
    WriteBytes("victim", "kept\n");
    fs::create_directories("out");
    fs::create_directories("output");
    fs::create_symlink("../victim", "out/example.float.sol");
    fs::create_symlink("../victim", "output/WSN_05_007.LP.tmp");
    const Outcome run = RunSolve("--float --write 5 7 --solutions out example.LP");
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ("kept\n", ReadBytes("victim"));
    EXPECT_FALSE(fs::is_symlink("out/example.float.sol"));
    EXPECT_EQ("0 2\n1 1\n2 0\n", ReadBytes("out/example.float.sol"));
    EXPECT_EQ(kWorkedExample, ReadBytes("output/WSN_05_007.LP"));
    EXPECT_EQ((std::set<std::string>{"WSN_05_007.LP", "WSN_05_007.LP.tmp"}), Names("output"));

    const Outcome devices =
        RunSolve("--int --export-lp /dev/null --export-mps /dev/stdout example.LP");
    EXPECT_EQ(0, devices.exitCode) << devices.err;
    EXPECT_EQ(0u, devices.out.find("NAME")) << devices.out.substr(0, 100);
    EXPECT_NE(std::string::npos, devices.out.find("ENDATA\nValues: 2 1 0\n"));
    struct stat null {};
    EXPECT_EQ(0, stat("/dev/null", &null));
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

// Runs the program with descriptor 5 open on the file "five" (writing) or closed, and standard
// output in "solve.out" or closed; what it printed on stderr and its exit status.
Outcome RunWithDescriptors(std::vector<std::string> arguments, bool fiveOpen, bool stdoutOpen) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    if (stdoutOpen)
        posix_spawn_file_actions_addopen(&files, 1, "solve.out", O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    else
        posix_spawn_file_actions_addclose(&files, 1);
    posix_spawn_file_actions_addopen(&files, 2, "solve.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fiveOpen)
        posix_spawn_file_actions_addopen(&files, 5, "five", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    else
        posix_spawn_file_actions_addclose(&files, 5);
    arguments.insert(arguments.begin(), ORVANTA_SOLVE_PATH);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, ORVANTA_SOLVE_PATH, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return {-1, "", "spawn failed"};
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes("solve.out"),
                    ReadBytes("solve.err")};
    fs::remove("solve.out");
    fs::remove("solve.err");
    return outcome;
}

// Guards the names of the system's (/proc/self/fd/N, /dev/stdout, reached here through links of
// the test's own): an output there is written through the descriptor it names, never renamed over
// and without a temporary file beside it; with that descriptor closed (a stream closed with >&-,
// whose number the program's own files would take) it is refused with one line before anything is
// written, and a folder of solution files there is refused.
TEST(AppOutputs, SystemNamesAreWrittenThroughTheirDescriptorOrRefused) {
    ScopedWorkDir workDir;
    WriteBytes("example.LP", kWorkedExample);
    fs::create_symlink("/proc/self/fd/5", "to-five");
    fs::create_symlink("to-five", "via-link");
    fs::create_symlink("/proc/self/fd/1", "to-out");
    fs::create_symlink("/proc/self/fd", "fds");
    struct Case {
        std::vector<std::string> arguments;
        bool fiveOpen;
        bool stdoutOpen;
        int exitCode;
        const char* err;
        const char* fiveBegins;  // what the file behind descriptor 5 begins with; null: empty
    };
    const Case cases[] = {
        {{"--int", "--export-lp", "to-five", "example.LP"}, true, true, 0, "", "\\Problem name"},
        {{"--int", "--export-mps", "via-link", "example.LP"}, true, true, 0, "", "NAME"},
        {{"--int", "--csv", "fds/5", "example.LP"}, true, true, 0, "", "file,variant,"},
        {{"--int", "--export-lp", "to-five", "example.LP"}, false, true, 2,
         "orvanta-solve: --export-lp names the descriptor 5, which is not open for writing: "
         "'to-five' (see orvanta-solve --help)\n", nullptr},
        {{"--int", "--csv", "via-link", "example.LP"}, false, true, 2,
         "orvanta-solve: --csv names the descriptor 5, which is not open for writing: 'via-link' "
         "(see orvanta-solve --help)\n", nullptr},
        {{"--int", "--export-lp", "to-out", "example.LP"}, true, false, 2,
         "orvanta-solve: --export-lp names the descriptor 1, which is not open for writing: "
         "'to-out' (see orvanta-solve --help)\n", nullptr},
        {{"--int", "--solutions", "fds", "example.LP"}, true, true, 2,
         "orvanta-solve: --solutions writes into a folder of files, not under /dev or /proc: 'fds' "
         "(see orvanta-solve --help)\n", nullptr},
    };
    const std::set<std::string> names = Names(".");
    for (const Case& c : cases) {
        const std::string label = c.arguments[1] + " " + c.arguments[2] +
                                  (c.fiveOpen ? "" : " (5 closed)") +
                                  (c.stdoutOpen ? "" : " (1 closed)");
        const Outcome run = RunWithDescriptors(c.arguments, c.fiveOpen, c.stdoutOpen);
        EXPECT_EQ(c.exitCode, run.exitCode) << label << ": " << run.err;
        EXPECT_EQ(c.err, run.err) << label;
        const std::string five = ReadBytes("five");
        if (c.fiveBegins != nullptr)
            EXPECT_EQ(0u, five.find(c.fiveBegins)) << label << ": " << five.substr(0, 60);
        else
            EXPECT_EQ("", five) << label;
        for (const char* link : {"to-five", "via-link", "to-out", "fds"})
            EXPECT_TRUE(fs::is_symlink(link)) << label << ": " << link;
        std::set<std::string> now = Names(".");
        now.erase("five");
        EXPECT_EQ(names, now) << label;
        fs::remove("five");
    }
}

// Guards the inputs against an output that is one of them under another name: a hard link of an
// input named as the CSV, an export or a solution file is refused before anything is written, and
// the input stays as it was.
TEST(AppOutputs, AHardLinkOfAnInputIsRefused) {
    ScopedWorkDir workDir;
    WriteBytes("m.LP", kWorkedExample);
    fs::create_directory("sol");
    fs::create_hard_link("m.LP", "r.csv");
    fs::create_hard_link("m.LP", "m.lp");
    fs::create_hard_link("m.LP", "m.mps");
    fs::create_hard_link("m.LP", "sol/m.int.sol");
    struct Case {
        const char* arguments;
        const char* option;
    };
    const Case cases[] = {
        {"--csv r.csv m.LP", "--csv"},
        {"--export-lp m.lp m.LP", "--export-lp"},
        {"--export-mps m.mps m.LP", "--export-mps"},
        {"--solutions sol m.LP", "--solutions"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunSolve(c.arguments);
        EXPECT_EQ(2, run.exitCode) << c.arguments;
        EXPECT_EQ(std::string("orvanta-solve: ") + c.option +
                      " would overwrite the input 'm.LP' (see orvanta-solve --help)\n",
                  run.err)
            << c.arguments;
        EXPECT_EQ(kWorkedExample, ReadBytes("m.LP")) << c.arguments;
    }
}

// Guards --jobs against an abort when memory runs out in many jobs at once: 32 inputs whose header
// asks for 5000 x 5000 cells, 32 jobs and room for a few such models; each input ends with one
// line (its reader's message or the allocation failure), the run with exit 1 or 2, never with
// std::terminate. A handler that allocated its message failed now and then, so the run is repeated.
TEST(AppThreadLimits, JobsOutOfMemoryEndOnlyTheirInput) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit leaves no room for the sanitizers' shadow memory";
#endif
    ScopedWorkDir workDir;
    std::string text =
        "# LP Problem\n#==============================\n# Series 1\n# Experiment 2\n"
        "#==============================\n\n#!ROWS 5000\n#!COLUMNS 5000\n\n#!OBJECTIVE \n";
    for (int j = 0; j < 5000; ++j) text += (j == 0 ? "y" : " + y") + std::to_string(j);
    text += " -> max;\n\n#!CONSTRAINTS 5000\n";
    fs::create_directory("in");
    for (int k = 0; k < 32; ++k) WriteBytes("in/h" + std::to_string(100 + k) + ".LP", text);
    for (int attempt = 0; attempt < 6; ++attempt) {
        const Outcome run = RunSolve("--jobs 32 --csv - in", "solve.out",
                                     "ulimit -v 1200000; ulimit -c 0; ");
        EXPECT_TRUE(run.exitCode == 1 || run.exitCode == 2) << run.exitCode << ": " << run.err;
        EXPECT_EQ(32, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
        EXPECT_EQ(std::string::npos, run.err.find("terminate")) << run.err;
    }
}

// Guards the CSV against an objective cut to the int range: the report's exact objective.
TEST(AppOutputs, CsvHoldsTheExactObjective) {
    ScopedWorkDir workDir;
    OVMathModel model;
    test_models::Fill(model, {"10", "01"}, {2147483647, 2147483647});
    fs::create_directory("output");
    model.WriteOutput(1, 1);
    const Outcome run = RunSolve("--int --csv - output/WSN_01_001.LP");
    EXPECT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(0u, run.out.find(std::string(csv_text::kCsvHeader) +
                               "output/WSN_01_001.LP,int,2,2,2,4294967294,optimal,4294967294,0,"))
        << run.out;
}

// Guards --jobs against an abort when the system refuses threads: with thread stacks of 1 GiB and
// 2.5 GiB of address space a run starts one thread of eight and solves all inputs; with stacks of
// 3 GiB it can start none and says so. The sanitizers' shadow memory does not fit such a limit.
TEST(AppThreadLimits, JobsRunWithTheThreadsThatStart) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit leaves no room for the sanitizers' shadow memory";
#endif
    ScopedWorkDir workDir;
    for (const char* name : {"a.LP", "b.LP", "c.LP"}) WriteBytes(name, kWorkedExample);
    const Outcome one = RunSolve("--float --jobs 1 a.LP b.LP c.LP");
    const Outcome limited = RunSolve("--float --jobs 8 a.LP b.LP c.LP", "solve.out",
                                     "ulimit -s 1048576; ulimit -v 2621440; ");
    EXPECT_EQ(0, limited.exitCode) << limited.err;
    EXPECT_EQ(one.out, limited.out);
    EXPECT_EQ("", limited.err);
    const Outcome none = RunSolve("--float --jobs 8 a.LP b.LP c.LP", "solve.out",
                                  "ulimit -s 3145728; ulimit -v 2621440; ");
    EXPECT_EQ(1, none.exitCode);
    EXPECT_EQ("", none.out);
    EXPECT_TRUE(Matches("orvanta-solve: cannot start a thread: ...", none.err)) << none.err;
    EXPECT_EQ(1, std::count(none.err.begin(), none.err.end(), '\n'));
}

pid_t Start(std::vector<std::string> arguments) {
    return StartSolve(std::move(arguments), "stop.out", "stop.err");
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The thread of process pid that waits in the kernel at `where` ("pipe_write": to write into a full
// pipe, "pipe_read": to read from an empty one), or 0.
pid_t ThreadWaitingAt(pid_t pid, const char* where) {
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code error;
    for (fs::directory_iterator it(tasks, error), end; !error && it != end; it.increment(error))
        if (ReadBytes(it->path() / "wchan").find(where) != std::string::npos)
            return static_cast<pid_t>(std::stol(it->path().filename().string()));
    return 0;
}

// A stop that lands between the two variants of an input: the continuous solution file is a FIFO
// whose reader lets the program go on only after SIGINT was sent to the thread that writes it
// (a signal to that thread is handled before it goes on; one to the process could be handled by
// another thread after the writer had gone on to the integer variant). Guards against an integer
// variant left out without a word and a count of unsolved inputs that hides it: the integer line
// says it was not run, the input not begun is named, exit 1.
TEST(AppStops, AStopBetweenTheVariantsIsSaid) {
    ScopedWorkDir workDir;
    OVMathModel model;
    model.SetTestData();
    fs::create_directories("output");
    model.WriteOutput(0, 0);
    fs::rename("output/WSN_00_000.LP", "big.LP");
    WriteBytes("small.LP", kWorkedExample);
    fs::create_directories("sol");
    ASSERT_EQ(0, mkfifo("sol/big.float.sol", 0600));
    // The reader first, with the smallest pipe: the program's solution text (1000 lines) fills it.
    const int reader = open("sol/big.float.sol", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    const pid_t pid = Start({"--jobs", "1", "--solutions", "sol", "big.LP", "small.LP"});
    ASSERT_GT(pid, 0);
    int waiting = 0;
    pid_t writer = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((ioctl(reader, FIONREAD, &waiting) != 0 || waiting < 4096 ||
            (writer = ThreadWaitingAt(pid, "pipe_write")) == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (writer == 0) {
        ADD_FAILURE() << "the program never waited to write its solution file";
        kill(pid, SIGKILL);
        close(reader);
        Wait(pid);
        return;
    }
    EXPECT_EQ(0, syscall(SYS_tgkill, pid, writer, SIGINT));
    fcntl(reader, F_SETFL, 0);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(reader);
    EXPECT_EQ(1, Wait(pid));
    const std::string out = ReadBytes("stop.out");
    EXPECT_EQ(0u, out.find("== big.LP\nValues: ")) << out.substr(0, 100);
    const std::string tail = "\n\nObjective: 255271\nInteger status: 0 (not run: interrupted)\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(tail, out.substr(out.size() - tail.size()));
    EXPECT_EQ("orvanta-solve: stopped: 1 of 2 inputs not solved (small.LP); the integer variant of 1 "
              "not solved (big.LP)\n",
              ReadBytes("stop.err"));
    EXPECT_EQ(0u, text.find("0 0\n1 0\n2 12\n"));
}

// A stop while the first input is read (a FIFO that gets its model after SIGINT, sent to the thread
// that waits to read it): guards against empty "== FILE" blocks for inputs whose variants a stop
// left out, and a count that names nothing.
TEST(AppStops, AStopBeforeAnySolveLeavesNoEmptyBlock) {
    ScopedWorkDir workDir;
    WriteBytes("b.LP", kWorkedExample);
    ASSERT_EQ(0, mkfifo("a.LP", 0600));
    const pid_t pid = Start({"--jobs", "1", "a.LP", "b.LP"});
    ASSERT_GT(pid, 0);
    // Opening the FIFO for writing waits for the program to open it for reading.
    const int writer = open("a.LP", O_WRONLY);
    ASSERT_GE(writer, 0);
    pid_t reading = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((reading = ThreadWaitingAt(pid, "pipe_read")) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_NE(0, reading);
    EXPECT_EQ(0, syscall(SYS_tgkill, pid, reading != 0 ? reading : pid, SIGINT));
    EXPECT_EQ(static_cast<ssize_t>(kWorkedExample.size()),
              write(writer, kWorkedExample.data(), kWorkedExample.size()));
    close(writer);
    EXPECT_EQ(1, Wait(pid));
    EXPECT_EQ("", ReadBytes("stop.out"));
    EXPECT_EQ("orvanta-solve: stopped: 2 of 2 inputs not solved (a.LP, b.LP)\n",
              ReadBytes("stop.err"));
}

// Guards a series against a standard-format file that ended the program (the LP reader of
// CoinUtils crashed on a file without End, and on one holding a backslash): each such file is
// refused with its line, and the inputs after it are still solved.
TEST(AppInputs, AMalformedStandardFileEndsOnlyItself) {
    ScopedWorkDir workDir;
    fs::create_directory("series");
    WriteBytes("series/a.LP", kWorkedExample);
    WriteBytes("series/b.lp", "Maximize\n obj: x + y\nSubject To\n c1: x + y <= 2\n");
    WriteBytes("series/c.lp", "\\");
    WriteBytes("series/d.LP", kWorkedExample);
    const Outcome run = RunSolve("--int series");
    EXPECT_EQ(2, run.exitCode);
    const std::string solved = "Values: 2 1 0\n\nObjective: 3\nInteger status: 1 (proven optimal)\n";
    EXPECT_EQ("== series/a.LP\n" + solved + "== series/d.LP\n" + solved, run.out);
    EXPECT_TRUE(Matches("series/b.lp: line 4: ...", run.err)) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("\nseries/c.lp: ")) << run.err;
    EXPECT_EQ(2, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
}

}  // namespace

#endif

namespace {

// Guards the JSON lines against a field or a setting other than the CSV's: each line holds the
// CSV line's values under its column names (null for an empty field), the run's settings on
// every line whatever the variant, and a name that needs escaping stays one string.
TEST(AppOutputs, JsonLinesHoldTheCsvLines) {
    ScopedWorkDir workDir;
    const std::string name = "a \"b\".LP";
    WriteBytes(name, kWorkedExample);
    const Outcome run = RunSolve("--jsonl r.jsonl --csv r.csv --node-limit 5 --threads 2 'a \"b\".LP'");
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::vector<std::string> csv = test_files::Lines(ReadBytes("r.csv"));
    const std::vector<std::string> json = test_files::Lines(ReadBytes("r.jsonl"));
    ASSERT_EQ(3u, csv.size());
    ASSERT_EQ(2u, json.size());
    const std::string prefix = "{\"file\":\"a \\\"b\\\".LP\",\"variant\":\"";
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string seconds = csv[k + 1].substr(0, csv[k + 1].rfind(",0,2,,5,,"));
        const std::string secondsValue = seconds.substr(seconds.rfind(',') + 1);
        EXPECT_EQ(prefix + (k == 0 ? "float" : "int") +
                      "\",\"rows\":2,\"columns\":3,\"ones\":4,\"objective\":3,\"status\":"
                      "\"optimal\",\"bound\":3,\"gap\":0,\"seconds\":" + secondsValue +
                      ",\"nodes\":0,\"threads\":2,\"time_limit\":null,\"node_limit\":5,"
                      "\"gap_limit\":null,\"version\":\"" ORVANTA_VERSION_TEXT "\"}",
                  json[k]);
        EXPECT_NE(std::string::npos, csv[k + 1].find(",0,2,,5,," ORVANTA_VERSION_TEXT)) << csv[k + 1];
    }
}

}  // namespace
