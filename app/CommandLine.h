// The command line of orvanta-solve: its options, their checks and the usage text.
#ifndef ORVANTA_APP_COMMANDLINE_H
#define ORVANTA_APP_COMMANDLINE_H

#include <cstddef>
#include <string>
#include <vector>

#include "BuildVersions.h"

namespace orvanta_app {

struct Options {
    bool help = false;
    // --float, --int as given; continuous and integer say what is solved.
    bool onlyContinuous = false;
    bool onlyInteger = false;
    bool version = false;
    bool continuous = true;
    bool integer = true;
    bool round = false;
    bool write = false;
    int series = 0;
    int experiment = 0;
    int jobs = 1;
    int threads = 1;  // for each integer search
    // Empty: no CSV; "-": standard output, which then carries the CSV only.
    std::string csv;
    std::string solutions;
    // Empty: no table of one line per input with its variants side by side.
    std::string wide;
    // Empty: no JSON lines.
    std::string jsonl;
    std::string exportMps;
    std::string exportLp;
    // 0: no limit, no gap (the library's defaults).
    double timeLimit = 0.0;
    double gap = 0.0;
    // The most search nodes of each integer solve; 0: no limit.
    long long nodeLimit = 0;
    bool progress = false;
    // --shard K/N: the K-th of N slices of the sorted inputs; 0 and 0 without it.
    int shard = 0;
    int shards = 0;
    // Skip the inputs and variants that the CSV file already holds complete lines for.
    bool resume = false;
    // Files and folders, as given.
    std::vector<std::string> inputs;
};

extern const char kUsage[];
// The program's version, the project's.
inline constexpr const char* kVersion = orvanta_results::kOrvantaVersion;

// Fills options from the arguments; on a fault, problem says what is wrong.
bool ParseArguments(int argc, const char* const* argv, Options& options, std::string& problem);

// The options that write one model (--write, --export-mps, --export-lp) take one input; count is
// the number of inputs after the folders are listed.
bool CheckInputCount(const Options& options, std::size_t count, std::string& problem);

}  // namespace orvanta_app

#endif
