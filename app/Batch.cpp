#include "Batch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <streambuf>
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

// What a job thread writes to std::cerr (the library's failure lines among it) goes into that
// job's own text, so that it is printed in input order; other threads write through to the
// stream's own buffer. Unbuffered, so that no two threads ever share a put area.
class JobErrorRouter : public std::streambuf {
public:
    JobErrorRouter() : previous_(std::cerr.rdbuf(this)) {}
    ~JobErrorRouter() override { std::cerr.rdbuf(previous_); }
    JobErrorRouter(const JobErrorRouter&) = delete;
    JobErrorRouter& operator=(const JobErrorRouter&) = delete;

    // The text that the calling thread's writes go to; null: the stream's own buffer.
    static void Capture(std::string* text) { Target() = text; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        if (std::string* text = Target()) {
            text->append(s, static_cast<std::size_t>(n));
            return n;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        return previous_->sputn(s, n);
    }
    int sync() override {
        if (Target() != nullptr) return 0;
        const std::lock_guard<std::mutex> lock(mutex_);
        return previous_->pubsync();
    }

private:
    static std::string*& Target() {
        thread_local std::string* target = nullptr;
        return target;
    }
    std::streambuf* previous_;
    std::mutex mutex_;
};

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

std::string Clock(double seconds) {
    const long total = std::lround(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

std::string BatchStatus(std::size_t done, std::size_t all, double elapsed) {
    std::string status = std::to_string(done) + " of " + std::to_string(all) + " inputs done, " +
                         Clock(elapsed) + " elapsed";
    if (done > 0 && done < all)
        status += ", about " +
                  Clock(elapsed / static_cast<double>(done) * static_cast<double>(all - done)) +
                  " left";
    return status;
}

struct Slot {
    JobResult result;
    bool begun = false;
    bool done = false;
};

}  // namespace

int RunBatch(const Options& options, const std::vector<Input>& inputs,
             const std::atomic<int>& stop) {
    const bool csvToStdout = options.csv == "-";
    const bool many = inputs.size() > 1;
    const bool terminal = IsTerminal(stderr);
    Terminal err(terminal && many);
    std::ofstream csvFile;
    if (!options.csv.empty() && !csvToStdout) {
        csvFile.open(options.csv, std::ios::binary);
        if (!csvFile) {
            err.Write(stderr, std::string(kProgram) + ": cannot write " + options.csv + "\n");
            return kFailed;
        }
    }
    if (!options.solutions.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.solutions, error);
        if (error) {
            err.Write(stderr, std::string(kProgram) + ": cannot create the folder \"" +
                                  options.solutions + "\": " + error.message() + "\n");
            return kFailed;
        }
    }

    std::mutex stdoutMutex;
    const auto start = std::chrono::steady_clock::now();
    JobContext context;
    context.options = &options;
    context.headers = many;
    context.stdoutMutex = &stdoutMutex;
    context.stop = &stop;
    // A batch shows its own line on a terminal; a single solve shows progress there once it has
    // run a while, and anywhere with --progress.
    const bool autoProgress = terminal && !many;
    context.progress = [&err, &options, autoProgress](const std::string& line, double seconds) {
        if (options.progress || (autoProgress && seconds >= kQuietSeconds)) err.Write(stderr, line);
    };

    const std::size_t count = std::max<std::size_t>(inputs.size(), 1);
    std::vector<Slot> slots(count);
    std::mutex slotsMutex;
    std::condition_variable finished;
    std::size_t next = 0;
    const auto work = [&]() {
        for (;;) {
            std::size_t k = 0;
            {
                const std::lock_guard<std::mutex> lock(slotsMutex);
                if (next == count || stop.load() != 0) return;
                k = next++;
                slots[k].begun = true;
            }
            // The library's lines come between the job's own: they are kept in the job's order.
            std::string libraryLines;
            JobErrorRouter::Capture(&libraryLines);
            JobResult result;
            // Running out of memory for one input ends that input, not the program.
            try {
                result = RunJob(inputs.empty() ? nullptr : &inputs[k], context, libraryLines);
            } catch (const std::exception& exception) {
                libraryLines += std::string(kProgram) + ": " + exception.what() + "\n";
                result.exitCode = kFailed;
            }
            JobErrorRouter::Capture(nullptr);
            result.err = std::move(libraryLines);
            {
                const std::lock_guard<std::mutex> lock(slotsMutex);
                slots[k].result = std::move(result);
                slots[k].done = true;
            }
            finished.notify_all();
        }
    };

    int exitCode = kSuccess;
    std::size_t left = 0;
    {
        const JobErrorRouter router;
        std::vector<std::thread> threads;
        const std::size_t workers =
            std::min<std::size_t>(static_cast<std::size_t>(options.jobs), count);
        for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(work);

        bool outputFailed = false;
        if (csvToStdout) {
            const std::lock_guard<std::mutex> lock(stdoutMutex);
            err.Write(stdout, kCsvHeader);
        }
        if (csvFile) csvFile << kCsvHeader;
        for (std::size_t k = 0; k < count; ++k) {
            std::unique_lock<std::mutex> lock(slotsMutex);
            // Waits in steps of a second, so that the batch's line shows the time passing.
            while (!slots[k].done && !(stop.load() != 0 && !slots[k].begun)) {
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                lock.unlock();
                err.SetStatus(BatchStatus(k, count, elapsed));
                lock.lock();
                finished.wait_for(lock, std::chrono::seconds(1));
            }
            if (!slots[k].done) {
                ++left;
                continue;
            }
            const JobResult result = std::move(slots[k].result);
            lock.unlock();
            {
                const std::lock_guard<std::mutex> stdoutLock(stdoutMutex);
                if (!result.out.empty()) err.Write(stdout, result.out);
                if (csvToStdout) err.Write(stdout, result.csv);
            }
            if (!result.err.empty()) err.Write(stderr, result.err);
            if (csvFile) csvFile << result.csv << std::flush;
            if (std::ferror(stdout) != 0 || (!options.csv.empty() && !csvToStdout && !csvFile))
                outputFailed = true;
            exitCode = std::max(exitCode, result.exitCode);
        }
        for (std::thread& thread : threads) thread.join();
        err.EndStatus();
        if (outputFailed || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
            err.Write(stderr, std::string(kProgram) + ": cannot write " +
                                  (std::ferror(stdout) != 0 ? std::string("to standard output")
                                                            : options.csv) +
                                  "\n");
            exitCode = std::max(exitCode, kFailed);
        }
    }
    if (left > 0) {
        err.Write(stderr, std::string(kProgram) + ": stopped: " + std::to_string(left) + " of " +
                              std::to_string(count) + " inputs not solved\n");
        exitCode = std::max(exitCode, kFailed);
    }
    return exitCode;
}

}  // namespace orvanta_app
