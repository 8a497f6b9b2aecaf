// One input's work in orvanta-solve: read the model, write what was asked, solve the variants and
// build everything the input prints (solutions, status line, CSV lines, messages), so that the
// batch can print the inputs in their order whatever order they finish in.
#ifndef ORVANTA_APP_JOB_H
#define ORVANTA_APP_JOB_H

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Inputs.h"
#include "SolveRecord.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVSolve.h"

namespace orvanta_app {

constexpr int kSuccess = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

class Sink;

struct JobContext {
    const Options* options = nullptr;
    // The outputs: those that take the model or a solved variant do so on the job's thread.
    const std::vector<std::unique_ptr<Sink>>* sinks = nullptr;
    // More than one input: each block begins with "== FILE".
    bool headers = false;
    // Set (to the signal's number) when the run is to stop.
    const std::atomic<int>* stop = nullptr;
    // Prints a progress line on stderr; seconds is the solve's elapsed time, so that the caller
    // can hold lines back until a solve has run a while.
    std::function<void(const std::string& line, double seconds)> progress;
};

// A variant of an input, and whether a stop (a signal, or a time limit that came before any
// solution) left it without a solution.
enum class Variant { Continuous, Integer };

// What one solved variant gives the outputs beyond the console's text.
struct VariantOutput {
    orvanta_results::SolveRecord record;
    std::string name;         // the input's solution name: NAME of NAME.int.sol
    const char* word;         // the variant: "float" or "int"
    std::string valuesText;   // the solution file's "INDEX VALUE" lines (with --solutions)
};

struct JobResult {
    std::string out;  // the console's text
    std::string err;  // standard error (filled by the caller: see RunJob)
    // The records of the variants solved, in solving order: a line each in the CSV.
    std::vector<VariantOutput> variants;
    int exitCode = kSuccess;
    // The variants asked for and those of them that a stop left unsolved, in solving order.
    int variantsAsked = 0;
    std::vector<Variant> unsolved;
    // The variants that a stop ended with a solution (status interrupted): left to a resume too.
    std::vector<Variant> interrupted;
    // A stop came before anything was solved: the input is left out like one not begun.
    bool NothingRun() const {
        return variantsAsked > 0 && unsolved.size() == static_cast<std::size_t>(variantsAsked);
    }
};

// input null: the test model. The job's messages for standard error, the library's failure lines
// among them, are appended to err in their order.
JobResult RunJob(const Input* input, const JobContext& context, std::string& err);

// The texts the program prints, in full precision: the vectors' WriteOutput layout.
std::string SolutionText(const OVFloatSolution& solution);
std::string SolutionText(const OVIntSolution& solution);
// "Integer status: 1 (proven optimal)", "Integer status: 2 (stopped: time limit, gap 0.83%)", ...
std::string StatusLine(const OVIntSolution& solution, const OVSolveReport& report);
// The line of an integer variant that a stop left without a solution: "Integer status: 0 (not
// run: interrupted)" when it did not start, "Integer status: 0 (stopped: time limit, no
// solution)" when it stopped before its first solution.
std::string UnsolvedStatusLine(const OVSolveReport& report);
// The record's CSV line, with its line end.
std::string CsvLine(const orvanta_results::SolveRecord& record);
// The run's settings, the last fields of every CSV line: threads, time_limit, node_limit,
// gap_limit and version (a limit not set is empty).
std::string CsvSettings(const Options& options);

}  // namespace orvanta_app

#endif
