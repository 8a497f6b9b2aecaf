#include "Batch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "Job.h"
#include "Progress.h"
#include "Sinks.h"

namespace orvanta_app {
namespace {

constexpr char kProgram[] = "orvanta-solve";
// Before a solve has run this long, progress lines are held back unless --progress asks for them.
constexpr double kQuietSeconds = 2.0;

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// Standard error on a terminal: the batch's one status line, kept below everything else printed,
// and progress lines. Every write to standard error of the run goes through here.
class Terminal {
public:
    explicit Terminal(bool statusLine) : statusLine_(statusLine) {}

    void Write(std::FILE* stream, const std::string& text) {
        const std::lock_guard<std::mutex> lock(mutex_);
        Hide();
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
        Show();
    }
    void SetStatus(const std::string& status) {
        if (!statusLine_) return;
        const std::lock_guard<std::mutex> lock(mutex_);
        Hide();
        status_ = status;
        Show();
    }
    void EndStatus() {
        const std::lock_guard<std::mutex> lock(mutex_);
        Hide();
        status_.clear();
    }

private:
    void Hide() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        shown_ = false;
    }
    void Show() {
        if (status_.empty()) return;
        std::fputs(status_.c_str(), stderr);
        std::fflush(stderr);
        shown_ = true;
    }

    const bool statusLine_;
    std::mutex mutex_;
    std::string status_;
    bool shown_ = false;
};

// The message of an exception that ended a job, kept without allocating.
struct Failure {
    bool failed = false;
    char message[256] = {};
    void Set(const char* text) {
        failed = true;
        std::strncpy(message, text, sizeof message - 1);
    }
};

struct Slot {
    JobResult result;
    Failure failure;
    bool begun = false;
    bool done = false;
};

// The jobs' threads: each takes the next input not yet begun until none is left or the run is to
// stop, and hands its result to the input's slot.
class Workers {
public:
    Workers(const std::vector<Input>& inputs, bool testModel, const JobContext& context,
            const std::atomic<int>& stop)
        : inputs_(inputs), testModel_(testModel), context_(context), stop_(stop),
          slots_(testModel ? 1 : inputs.size()) {}
    ~Workers() { Join(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts up to count threads; returns how many started (a thread the system refuses, under a
    // memory or thread limit, leaves the work to those that did), and why the first one failed.
    std::size_t Start(std::size_t count, std::string& why) {
        for (std::size_t t = 0; t < std::min(count, slots_.size()); ++t) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error& error) {
                why = error.what();
                break;
            }
        }
        return threads_.size();
    }
    void Join() {
        for (std::thread& thread : threads_)
            if (thread.joinable()) thread.join();
    }
    std::size_t Count() const { return slots_.size(); }

    // Waits for input k in steps of a second (tick is told the time passing); false when the run
    // stopped before input k began.
    template <typename Tick>
    bool WaitFor(std::size_t k, JobResult& result, Failure& failure, Tick tick) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!slots_[k].done && !(stop_.load() != 0 && !slots_[k].begun)) {
            lock.unlock();
            tick();
            lock.lock();
            finished_.wait_for(lock, std::chrono::seconds(1));
        }
        if (!slots_[k].done) return false;
        result = std::move(slots_[k].result);
        failure = slots_[k].failure;
        return true;
    }

private:
    void Work() {
        for (;;) {
            std::size_t k = 0;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (next_ == slots_.size() || stop_.load() != 0) return;
                k = next_++;
                slots_[k].begun = true;
            }
            std::string errText;
            JobResult result;
            // Running out of memory for one input ends that input, not the program. The handler
            // only copies the message into a buffer of its own: memory may still be exhausted.
            Failure failure;
            try {
                result = RunJob(testModel_ ? nullptr : &inputs_[k], context_, errText);
            } catch (const std::exception& exception) {
                failure.Set(exception.what());
            } catch (...) {
                failure.Set("unknown failure");
            }
            if (failure.failed) {
                result.exitCode = kFailed;
                result.unsolved.clear();
                result.interrupted.clear();
            }
            result.err = std::move(errText);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                slots_[k].result = std::move(result);
                slots_[k].failure = failure;
                slots_[k].done = true;
            }
            finished_.notify_all();
        }
    }

    const std::vector<Input>& inputs_;
    const bool testModel_;
    const JobContext& context_;
    const std::atomic<int>& stop_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::size_t next_ = 0;
    std::vector<std::thread> threads_;
};

// What a stop left unsolved, named: the inputs not solved at all, and the variants of the others.
class Unsolved {
public:
    void Input(const std::string& name) { inputs_.push_back(name); }
    void Variants(const std::string& name, const JobResult& result) {
        for (const std::vector<Variant>* variants : {&result.unsolved, &result.interrupted})
            for (const Variant variant : *variants)
                (variant == Variant::Continuous ? continuous_ : integer_).push_back(name);
    }
    bool Empty() const { return inputs_.empty() && continuous_.empty() && integer_.empty(); }
    std::size_t InputCount() const { return inputs_.size(); }
    // "stopped: 4 of 8 inputs not solved (e.LP, ...); the integer variant of 4 not solved (a.LP,
    // ...)".
    std::string Line(std::size_t count) const {
        std::string line = std::string(kProgram) + ": stopped: ";
        std::string joint;
        if (!inputs_.empty()) {
            line += std::to_string(inputs_.size()) + " of " + std::to_string(count) +
                    (count == 1 ? " input" : " inputs") + " not solved " + Names(inputs_);
            joint = "; ";
        }
        if (!continuous_.empty()) {
            line += joint + "the continuous variant of " + std::to_string(continuous_.size()) +
                    " not solved " + Names(continuous_);
            joint = "; ";
        }
        if (!integer_.empty())
            line += joint + "the integer variant of " + std::to_string(integer_.size()) +
                    " not solved " + Names(integer_);
        return line + "\n";
    }

private:
    static std::string Names(const std::vector<std::string>& names) {
        std::string text = "(";
        for (std::size_t k = 0; k < names.size(); ++k) text += (k == 0 ? "" : ", ") + names[k];
        return text + ")";
    }

    std::vector<std::string> inputs_;
    std::vector<std::string> continuous_;
    std::vector<std::string> integer_;
};

// Writes what the sinks have to print, and takes in their exit status.
void Print(Terminal& err, Printed& printed, int& exitCode) {
    if (!printed.out.empty()) err.Write(stdout, printed.out);
    if (!printed.err.empty()) err.Write(stderr, printed.err);
    exitCode = std::max(exitCode, printed.exitCode);
    printed = Printed();
}

// Feeds the inputs' results to the sinks in their order as they come in; returns the exit status.
int PrintInOrder(const Options& options, const std::vector<Input>& inputs, Workers& workers,
                 const std::vector<std::unique_ptr<Sink>>& sinks, Terminal& err, bool plain,
                 std::chrono::steady_clock::time_point start) {
    const std::size_t count = workers.Count();
    std::vector<double> weights;
    for (std::size_t k = 0; k < count; ++k)
        weights.push_back(options.inputs.empty() ? 1.0 : InputWeight(inputs[k].path));
    const int variants = (options.continuous ? 1 : 0) + (options.integer ? 1 : 0);
    const BatchEta eta(std::move(weights), options.jobs, options.timeLimit * variants);
    PlainProgress lines;
    const auto elapsed = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    int exitCode = kSuccess;
    Unsolved unsolved;
    Printed printed;
    for (const auto& sink : sinks) sink->Begin(printed);
    Print(err, printed, exitCode);
    for (std::size_t k = 0; k < count; ++k) {
        const std::string name =
            options.inputs.empty() ? std::string("the test model") : inputs[k].path;
        JobResult result;
        Failure failure;
        const bool done = workers.WaitFor(k, result, failure, [&] {
            const double seconds = elapsed();
            err.SetStatus(BatchStatus(eta, k, seconds));
            if (!plain) return;
            const std::string line = lines.Tick(eta, k, seconds);
            if (!line.empty()) err.Write(stderr, line);
        });
        if (!done || result.NothingRun()) {
            unsolved.Input(name);
            continue;
        }
        unsolved.Variants(name, result);
        for (const auto& sink : sinks) sink->Take(result, printed);
        // The job's own lines come after its outputs' text, before any sink's complaint.
        printed.err.insert(0, result.err);
        if (failure.failed) printed.err += std::string(kProgram) + ": " + failure.message + "\n";
        Print(err, printed, exitCode);
        exitCode = std::max(exitCode, result.exitCode);
    }
    err.EndStatus();
    if (plain) {
        const std::string line = lines.End(eta, count - unsolved.InputCount(), elapsed());
        if (!line.empty()) err.Write(stderr, line);
    }
    for (const auto& sink : sinks) sink->End(printed);
    Print(err, printed, exitCode);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        err.Write(stderr, std::string(kProgram) + ": cannot write to standard output\n");
        exitCode = std::max(exitCode, kFailed);
    }
    if (!unsolved.Empty()) {
        err.Write(stderr, unsolved.Line(count));
        exitCode = std::max(exitCode, kFailed);
    }
    return exitCode;
}

}  // namespace

int RunBatch(const Options& options, const std::vector<Input>& inputs,
             const std::atomic<int>& stop, const EarlierCsv* earlier,
             const Manifests* manifests, const RunFacts* facts) {
    const bool many = inputs.size() > 1;
    const bool terminal = IsTerminal(stderr);
    Terminal err(terminal && many);
    std::vector<std::unique_ptr<Sink>> sinks;
    std::string problem;
    if (!OpenSinks(options, earlier, sinks, problem, manifests, facts)) {
        err.Write(stderr, problem);
        return kFailed;
    }

    JobContext context;
    context.options = &options;
    context.sinks = &sinks;
    context.headers = many;
    context.stop = &stop;
    // A batch shows its own line on a terminal; a single solve shows progress there once it has
    // run a while, and anywhere with --progress.
    const bool autoProgress = terminal && !many;
    context.progress = [&err, &options, autoProgress](const std::string& line, double seconds) {
        if (options.progress || (autoProgress && seconds >= kQuietSeconds)) err.Write(stderr, line);
    };

    const auto start = std::chrono::steady_clock::now();
    Workers workers(inputs, options.inputs.empty(), context, stop);
    std::string why;
    // A slice without inputs, or a series that an earlier run finished, has nothing to solve.
    if (workers.Count() > 0 && workers.Start(static_cast<std::size_t>(options.jobs), why) == 0) {
        err.Write(stderr, std::string(kProgram) + ": cannot start a thread: " + why + "\n");
        return kFailed;
    }
    // Off a terminal (a log of Slurm or nohup) a batch says how far it has come in plain lines.
    const int exitCode =
        PrintInOrder(options, inputs, workers, sinks, err, !terminal && many, start);
    workers.Join();
    return exitCode;
}

}  // namespace orvanta_app
