// orvanta-solve: solves the test model, or packing problems read from files and folders, in the
// continuous and the integer variant and prints the solution vectors (see CommandLine.cpp's usage
// text and the README).
//
// Exit status: 0 success; 1 a solve failed (the library has printed its message on the standard
// error stream), or an output could not be written; 2 bad usage or a bad input file.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Batch.h"
#include "CommandLine.h"
#include "Inputs.h"
#include "Job.h"
#include "Manifests.h"
#include "Resume.h"
#include "Sinks.h"
#include "WholeFile.h"

namespace {

constexpr char kProgram[] = "orvanta-solve";

// The signal that asked the run to stop, 0 while none did. A signal handler can reach nothing but
// an object of static storage; this lock-free atomic is the program's only one.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal flag must be lock-free");

// The first SIGINT, SIGTERM or SIGHUP asks the solves to stop (the progress callback reads the
// flag); a second one ends the program at once, as the default action does.
extern "C" void OnStopSignal(int signal) {
    int expected = 0;
    if (!g_stopSignal.compare_exchange_strong(expected, signal)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

int Run(int argc, char** argv) {
    orvanta_app::Options options;
    std::string problem;
    std::vector<orvanta_app::Input> inputs;
    if (!orvanta_app::ParseArguments(argc, argv, options, problem) ||
        (!options.help && !options.version &&
         (!orvanta_app::ListInputs(options.inputs, !options.solutions.empty(), inputs, problem) ||
          !orvanta_app::CheckInputCount(options, inputs.size(), problem) ||
          !orvanta_app::CheckOutputs(options, inputs, problem)))) {
        Print(stderr, std::string(kProgram) + ": " + problem + " (see " + kProgram + " --help)\n");
        return orvanta_app::kBadUsage;
    }
    if (options.help || options.version) {
        Print(stdout, options.help
                          ? std::string(orvanta_app::kUsage)
                          : std::string(kProgram) + " (Orvanta) " + orvanta_app::kVersion + "\n");
        if (std::ferror(stdout) == 0) return orvanta_app::kSuccess;
        Print(stderr, std::string(kProgram) + ": cannot write to standard output\n");
        return orvanta_app::kFailed;
    }
    // Every slice of a series gets the same columns: the manifests of all its inputs decide them.
    const orvanta_app::Manifests manifests(inputs);
    if (options.shard != 0) orvanta_app::SelectShard(options.shard, options.shards, inputs);
    // Two runs on one CSV would mix their lines: the second is refused while the first goes on.
    const bool csvFile = !options.csv.empty() && options.csv != "-";
    const orvanta_files::FileLock lock(csvFile ? options.csv : std::string());
    if (csvFile && !lock.Held()) {
        Print(stderr, std::string(kProgram) + ": " +
                          (lock.Busy() ? "another run is writing " + options.csv
                                       : "cannot write " + options.csv + ": " +
                                             lock.Error().message()) +
                          "\n");
        return lock.Busy() ? orvanta_app::kBadUsage : orvanta_app::kFailed;
    }
    // The order of one run over these inputs, which a resumed CSV is put back in.
    std::vector<orvanta_app::Input> runOrder;
    if (options.resume) runOrder = inputs;
    orvanta_app::EarlierCsv earlier;
    if (options.resume) {
        if (!orvanta_app::ReadEarlierCsv(options.csv, orvanta_app::CsvSettings(options),
                                         earlier, problem, manifests.HeaderTail())) {
            Print(stderr, std::string(kProgram) + ": " + problem + "\n");
            return orvanta_app::kBadUsage;
        }
        orvanta_app::SkipDone(options, earlier, inputs);
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
#ifdef SIGHUP
    std::signal(SIGHUP, OnStopSignal);
#endif
#ifdef SIGXFSZ
    // A file outgrowing the size limit is then a write error, reported like a full disk, instead
    // of a signal that ends the program in the middle of a file.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const orvanta_app::RunFacts facts = orvanta_app::FactsOfRun(argc, argv, inputs.size());
    int exitCode = orvanta_app::RunBatch(options, inputs, g_stopSignal,
                                         options.resume ? &earlier : nullptr, &manifests, &facts);
    if (options.resume &&
        !orvanta_app::PutInRunOrder(options, runOrder, problem, manifests.HeaderTail())) {
        Print(stderr, std::string(kProgram) + ": " + problem + "\n");
        exitCode = std::max(exitCode, orvanta_app::kFailed);
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    orvanta_files::ReserveStandardDescriptors();
    // Running out of memory for a model of 5000 x 5000 cells ends the program with a message
    // instead of an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& exception) {
        Print(stderr, std::string(kProgram) + ": " + exception.what() + "\n");
    } catch (...) {
        Print(stderr, std::string(kProgram) + ": unknown failure\n");
    }
    return orvanta_app::kFailed;
}
