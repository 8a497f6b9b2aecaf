// Allocation failures inside the solving calls. Whichever allocation of a solve fails, in our
// solver layer or deep inside the engine, the call must print one failure line (or, where the
// engine absorbs the failure, nothing and the right answer), return 0 and leave the vector as it
// was. A crash, an abort or an exception leaving the facade fails the sweep, so every case runs in
// a child process of its own, where a crash is seen instead of ending the suite. Blocks that the
// engine loses on such a path are its own: they are counted and shown, not failed.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "FailingAllocator.h"
#include "TestModels.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"

namespace {

using test_models::Fill;

// What one solve did, as the child process saw it.
struct Outcome {
    bool failed = false;  // the armed allocation was reached
    int returned = -1;
    std::string out, err;
    std::vector<double> values;  // the vector afterwards
    double objective = 0;
    int status = 0;    // m_nStatus of an integer vector
    long leaked = 0;   // blocks still allocated after the solve and the vector's destruction
    // A solve of the same model right after, with nothing failing: the failure must not have left
    // anything behind that changes it.
    std::string nextErr;
    std::vector<double> nextValues;
};

void PutBytes(std::string& to, const void* data, size_t size) {
    to.append(static_cast<const char*>(data), size);
}
template <typename T>
void Put(std::string& to, const T& value) { PutBytes(to, &value, sizeof value); }
void PutString(std::string& to, const std::string& text) {
    Put(to, text.size());
    to += text;
}

struct Reader {
    const std::string& from;
    size_t at = 0;
    template <typename T>
    T Get() {
        T value{};
        if (at + sizeof value <= from.size()) std::memcpy(&value, from.data() + at, sizeof value);
        at += sizeof value;
        return value;
    }
    std::string GetString() {
        const size_t size = Get<size_t>();
        std::string text = at <= from.size() ? from.substr(at, size) : std::string();
        at += size;
        return text;
    }
};

std::string Encode(const Outcome& o) {
    std::string bytes;
    Put(bytes, o.failed);
    Put(bytes, o.returned);
    PutString(bytes, o.out);
    PutString(bytes, o.err);
    Put(bytes, o.values.size());
    for (double v : o.values) Put(bytes, v);
    Put(bytes, o.objective);
    Put(bytes, o.status);
    Put(bytes, o.leaked);
    PutString(bytes, o.nextErr);
    Put(bytes, o.nextValues.size());
    for (double v : o.nextValues) Put(bytes, v);
    return bytes;
}

Outcome Decode(const std::string& bytes) {
    Reader in{bytes};
    Outcome o;
    o.failed = in.Get<bool>();
    o.returned = in.Get<int>();
    o.out = in.GetString();
    o.err = in.GetString();
    o.values.resize(in.Get<size_t>());
    for (double& v : o.values) v = in.Get<double>();
    o.objective = in.Get<double>();
    o.status = in.Get<int>();
    o.leaked = in.Get<long>();
    o.nextErr = in.GetString();
    o.nextValues.resize(in.Get<size_t>());
    for (double& v : o.nextValues) v = in.Get<double>();
    return o;
}

// The name of the shared object (or program) that holds code address, without its folder.
std::string FileOf(const void* code) {
    Dl_info info{};
    if (code == nullptr || dladdr(code, &info) == 0 || info.dli_fname == nullptr) return "?";
    const std::string path = info.dli_fname;
    return path.substr(path.find_last_of('/') + 1);
}

// Runs solve in a child process; "ok" is false when the child did not end normally, and "death"
// then says how it ended and "blame" whose code was running (see Blame). "where" names the file
// whose code asked for the allocation that failed, reported by the child the moment it fails.
struct Isolated {
    bool ok = false;
    std::string death;
    std::string blame;
    std::string where;
    Outcome outcome;
};

// The child's end of the pipe, for the hooks below, which can take no argument of ours.
int gChildPipe = -1;

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) _exit(3);
        done += static_cast<size_t>(wrote);
    }
}

bool IsEngineFile(const std::string& file) {
    for (const char* prefix : {"libCbc", "libClp", "libCgl", "libOsi", "libCoinUtils"})
        if (file.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

std::string SymbolOf(const void* code, bool* isDestructor) {
    Dl_info info{};
    *isDestructor = false;
    if (dladdr(code, &info) == 0 || info.dli_sname == nullptr) return "?";
    const std::string mangled = info.dli_sname;
    for (const char* tag : {"D0Ev", "D1Ev", "D2Ev"})
        if (mangled.size() > 4 && mangled.compare(mangled.size() - 4, 4, tag) == 0) *isDestructor = true;
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : mangled;
    std::free(readable);
    return name;
}

// Whose code crashed, read from the stack at the moment of the crash. The library's outermost
// part on the stack is the frame of ours closest to the crash; what it called decides:
// - "ours: ..." when it is the library's own code, or a destructor of an engine object that the
//   library ran while unwinding (the engine's objects are not safe to destroy after a failure
//   inside them, so running their destructors then is the library's fault);
// - "engine: ..." when it is an engine function (not a destructor) that was cleaning up after a
//   failure inside itself, which no caller can prevent;
// - "outside: ..." when no frame of the library can be found on the stack: the heap was damaged
//   earlier and the damage was found later, or the crash left no stack to walk (a call through a
//   pointer to a freed object lands at address 0).
std::string Blame(void* const* frames, int count) {
    for (int i = 0; i < count; ++i) {
        if (FileOf(frames[i]).find("liborvanta") == std::string::npos) continue;
        bool destructor = false;
        const std::string own = SymbolOf(frames[i], &destructor);
        if (i == 0) return "ours: in " + own;
        const std::string calleeFile = FileOf(frames[i - 1]);
        const std::string callee = SymbolOf(frames[i - 1], &destructor);
        if (!IsEngineFile(calleeFile) || destructor)
            return "ours: " + own + " calling " + callee + " (" + calleeFile + ")";
        return "engine: inside " + callee + " (" + calleeFile + ")";
    }
    return "outside: no frame of the library on the stack";
}

// The standard library's own code (template instances, which any library may export and the
// engine then calls, and libstdc++ itself), the sanitizer runtimes and the allocation functions:
// skipped when looking for the code that asked for memory.
bool IsAllocationPlumbing(const void* code) {
    Dl_info info{};
    if (dladdr(code, &info) == 0) return false;
    const std::string file = info.dli_fname != nullptr ? info.dli_fname : "";
    for (const char* runtime : {"libstdc++", "libasan", "libubsan", "libtsan", "liblsan"})
        if (file.find(runtime) != std::string::npos) return true;
    if (info.dli_sname == nullptr) return false;
    const std::string name = info.dli_sname;
    for (const char* prefix : {"_ZNSt", "_ZNKSt", "_ZSt", "_ZNSa", "_ZNKSa", "_ZNSs", "_ZNKSs",
                               "_ZN9__gnu_cxx", "_ZNK9__gnu_cxx", "_Znw", "_Zna"})
        if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    return false;
}

// The file of the code that asked for the failing allocation: the first frame below the
// allocator (which lives in this program) that is not the standard library's plumbing.
std::string Asker() {
    void* frames[64];
    const int count = backtrace(frames, 64);
    const std::string self = FileOf(reinterpret_cast<const void*>(&WriteAll));
    for (int i = 0; i < count; ++i) {
        const std::string file = FileOf(frames[i]);
        if (file == self || IsAllocationPlumbing(frames[i])) continue;
        return file;
    }
    return "?";
}

// Record 'W': where the failure was asked for; 'C': whom a crash blames; 'R': the outcome.
void ReportWhere() {
    std::string record = "W";
    PutString(record, Asker());
    WriteAll(gChildPipe, record);
}

void ReportCrash() {
    void* frames[128];
    const int count = backtrace(frames, 128);
    std::string record = "C";
    PutString(record, Blame(frames, count));
    WriteAll(gChildPipe, record);
}

extern "C" void OnCrashSignal(int signal) {
    ReportCrash();
    _exit(128 + signal);
}

}  // namespace

// The sanitizer runtimes' hook for their own reports (double free, use after free), which end the
// process without a signal; absent from a build without sanitizers.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

void WatchForCrashes() {
    void* warmUp[4];
    backtrace(warmUp, 4);  // loads the unwinder now, not in the middle of a crash
    struct sigaction action {};
    action.sa_handler = OnCrashSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(ReportCrash);
}

Isolated RunIsolated(const std::function<Outcome()>& solve) {
    Isolated result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        result.death = "no pipe";
        return result;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        gChildPipe = pipeEnds[1];
        WatchForCrashes();
        fault::OnFailure(ReportWhere);
        const Outcome outcome = solve();
        fault::OnFailure(nullptr);
        WriteAll(gChildPipe, "R" + Encode(outcome));
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    for (const char tag : {'W', 'C'}) {
        if (bytes.empty() || bytes[0] != tag) continue;
        Reader in{bytes, 1};
        (tag == 'W' ? result.where : result.blame) = in.GetString();
        bytes.erase(0, in.at);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !bytes.empty() && bytes[0] == 'R') {
        result.ok = true;
        result.outcome = Decode(bytes.substr(1));
    } else if (WIFSIGNALED(status)) {
        result.death = std::string("signal ") + strsignal(WTERMSIG(status));
    } else if (!result.blame.empty() && WEXITSTATUS(status) > 128) {
        result.death = std::string("signal ") + strsignal(WEXITSTATUS(status) - 128);
    } else {
        result.death = "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return result;
}

double Objective(const OVFloatSolution& v) { return v.m_dObjective; }
double Objective(const OVIntSolution& v) { return v.m_nObjective; }
int Status(const OVFloatSolution&) { return 0; }
int Status(const OVIntSolution& v) { return v.m_nStatus; }

// Solves with allocation k failing, from a vector that holds two values of its own.
template <typename Vector, typename Value>
Outcome SolveWithFailure(long k, OVMathModel& model,
                         int (Orvanta::*calc)(OVMathModel&, Vector&), Value first, Value second) {
    Outcome o;
    // Room for what the outcome keeps, taken before counting, so that only blocks of the solve count.
    o.out.reserve(256);
    o.err.reserve(256);
    o.values.reserve(64);
    const long before = fault::LiveBlocks();
    {
        Vector solution;
        solution.SetNbOfValues(2);
        solution.SetValue(0, first);
        solution.SetValue(1, second);
        solution.CalcObjectiveFunction();
        CaptureOutput capture;
        fault::FailAllocation(k);
        try {
            Orvanta facade;
            o.returned = (facade.*calc)(model, solution);
        } catch (...) {
            o.returned = -2;  // an exception left the facade
        }
        o.failed = fault::FailureHappened();
        fault::FailAllocation(-1);
        o.out = capture.Stdout();
        o.err = capture.Stderr();
        o.values.assign(solution.m_pValues, solution.m_pValues + solution.m_nNbOfValues);
        o.objective = Objective(solution);
        o.status = Status(solution);
    }
    o.leaked = fault::LiveBlocks() - before;
    if (k >= 0) {
        const Outcome next = SolveWithFailure(-1, model, calc, first, second);
        o.nextErr = next.err;
        o.nextValues = next.values;
    }
    return o;
}

bool IsFailureLine(const std::string& text) {
    const std::string engine = "Concert exception caught: ";
    return text == "Unknown exception caught\n" ||
           (text.compare(0, engine.size(), engine) == 0 && text.find('\n') == text.size() - 1);
}

struct Tally {
    long cases = 0;      // solves run with an allocation failing
    long reported = 0;   // ... that printed the failure line and kept the vector
    long engineLine = 0;  // ... of which the line was the engine's ("Concert exception caught: ")
    long absorbed = 0;   // ... where the engine absorbed the failure and still solved
    long crashed = 0;    // ... that ended the process
    long leaky = 0;      // ... after which blocks stayed allocated
    long leakedBlocks = 0;
    // Cases and crashes by the file whose code asked for the failing allocation.
    std::map<std::string, std::pair<long, long>> byFile;
    std::string engineCrashes;  // one line per crash inside the engine's own code
};

void Show(const std::string& name, const Tally& t) {
    testing::Test::RecordProperty(name + "_cases", static_cast<int>(t.cases));
    testing::Test::RecordProperty(name + "_leaked_blocks", static_cast<int>(t.leakedBlocks));
    std::printf("%s: %ld allocation failures injected: %ld reported (%ld as the engine's failure), "
                "%ld absorbed by the engine, %ld crashed; %ld left %ld blocks of the engine behind\n",
                name.c_str(), t.cases, t.reported, t.engineLine, t.absorbed, t.crashed, t.leaky,
                t.leakedBlocks);
    for (const auto& [file, counts] : t.byFile)
        std::printf("  asked for in %s: %ld, of which %ld crashed\n", file.c_str(), counts.first, counts.second);
    if (!t.engineCrashes.empty())
        std::printf("  crashes inside the engine's own code:\n%s", t.engineCrashes.c_str());
}

// The small models: two odd cycles of three columns each, whose LP bound 3 lies above the integer
// optimum 2, so that the integer variant needs the engine's search to prove it; and one whose rows
// hold a single 1 or none, which the solver layer settles without the engine.
struct SolveCase {
    const char* name;
    std::vector<std::string> rows;
    std::vector<int> rightParts;
    bool needsEngine;
};

const SolveCase kCases[] = {
    {"two_odd_cycles", {"110000", "011000", "101000", "000110", "000011", "000101"}, {1, 1, 1, 1, 1, 1}, true},
    {"bounds_only", {"100", "010", "001", "000"}, {2, 3, 4, 5}, false},
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif
// Under AddressSanitizer a solve in its child process costs about 15 times as much, and the full
// integer sweep (about 9,000 solves) would take over ten minutes; there every 10th allocation is
// made to fail. The plain build sweeps every one.
constexpr long kStride = kUnderSanitizer ? 10 : 1;

// Sweeps k = 0, 1, ... (or every kStride-th) until a solve no longer reaches the armed failure.
template <typename Vector, typename Value>
void Sweep(const std::string& variant, int (Orvanta::*calc)(OVMathModel&, Vector&), Value first,
           Value second) {
    for (const SolveCase& c : kCases) {
        SCOPED_TRACE(c.name);
        OVMathModel model;
        Fill(model, c.rows, c.rightParts);
        const Isolated reference = RunIsolated([&] { return SolveWithFailure(-1, model, calc, first, second); });
        ASSERT_TRUE(reference.ok) << reference.death;
        const Outcome& expected = reference.outcome;
        ASSERT_EQ(expected.err, "");
        ASSERT_GT(expected.values.size(), 2u);

        Tally tally;
        for (long k = 0;; k += kStride) {
            const Isolated run = RunIsolated([&] { return SolveWithFailure(k, model, calc, first, second); });
            if (!run.where.empty()) ++tally.byFile[run.where].first;
            if (!run.ok) {
                ++tally.cases;
                ++tally.crashed;
                ++tally.byFile[run.where].second;
                const std::string what = "allocation " + std::to_string(k) + " (asked for in " + run.where +
                                         ") failing: the child ended by " + run.death + ", " + run.blame;
                // A crash is the engine's only when its own code was cleaning up after a failure
                // inside it; heap damage found later counts as the engine's only when the engine
                // asked for the failing allocation.
                const bool engines = run.blame.compare(0, 7, "engine:") == 0 ||
                                     (run.blame.compare(0, 8, "outside:") == 0 && IsEngineFile(run.where));
                if (engines) {
                    tally.engineCrashes += "  " + what + "\n";
                } else {
                    ADD_FAILURE() << what;
                }
                continue;
            }
            const Outcome& o = run.outcome;
            if (!o.failed) {
                EXPECT_EQ(o.err, "");
                EXPECT_EQ(o.values, expected.values);
                break;
            }
            ++tally.cases;
            EXPECT_EQ(o.nextErr, "") << "the solve after allocation " << k << " failed";
            EXPECT_EQ(o.nextValues, expected.values) << "the solve after allocation " << k;
            if (o.leaked != 0) {
                ++tally.leaky;
                tally.leakedBlocks += o.leaked;
            }
            // Our own allocations are all owned by destructors: a failure there loses nothing.
            if (run.where.find("liborvanta") != std::string::npos) {
                EXPECT_EQ(o.leaked, 0) << "allocation " << k << " of the library";
            }
            EXPECT_EQ(o.returned, 0) << "allocation " << k;
            EXPECT_EQ(o.out, "") << "allocation " << k;
            if (o.err.empty()) {
                ++tally.absorbed;
                EXPECT_EQ(o.values, expected.values) << "allocation " << k;
                EXPECT_EQ(o.status, expected.status) << "allocation " << k;
                continue;
            }
            ++tally.reported;
            if (o.err.compare(0, 7, "Concert") == 0) ++tally.engineLine;
            EXPECT_PRED1(IsFailureLine, o.err) << "allocation " << k;
            EXPECT_EQ(o.values, (std::vector<double>{static_cast<double>(first), static_cast<double>(second)}))
                << "allocation " << k;
            EXPECT_EQ(o.objective, static_cast<double>(first + second)) << "allocation " << k;
            // An integer vector's status is set only after the engine has finished, just before
            // the values are stored, so a failure leaves it at 0 or at the status of the solve.
            EXPECT_TRUE(o.status == 0 || o.status == expected.status) << "allocation " << k;
        }
        Show(variant + "_" + c.name, tally);
        EXPECT_GT(tally.cases, 0);
        // Guards the sweep itself: a model meant for the engine must reach it.
        long inEngine = 0;
        for (const auto& [file, counts] : tally.byFile)
            if (IsEngineFile(file)) inEngine += counts.first;
        EXPECT_EQ(inEngine > 0, c.needsEngine) << inEngine << " failures inside the engine";
    }
}

}  // namespace

TEST(AllocationFailure, ContinuousSolveReportsAndKeepsTheVector) {
    Sweep<OVFloatSolution, double>("continuous", &Orvanta::CalcFloatSolution, 0.25, 7.5);
}

TEST(AllocationFailure, IntegerSolveReportsAndKeepsTheVector) {
    Sweep<OVIntSolution, int>("integer", &Orvanta::CalcIntSolution, 3, 4);
}
