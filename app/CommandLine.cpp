#include "CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#ifndef ORVANTA_VERSION
#define ORVANTA_VERSION "unknown"
#endif

namespace orvanta_app {

const char kVersion[] = ORVANTA_VERSION;

const char kUsage[] =
    "Usage: orvanta-solve [OPTIONS] [--] [INPUT...]\n"
    "       orvanta-solve --help | --version\n"
    "\n"
    "Solves packing problems: maximize the sum of the column variables so that in every row the\n"
    "columns holding a 1 add up to at most the row's right part. Without INPUT it solves the test\n"
    "model (1000 x 1000) and writes it as output/WSN_00_000.LP.\n"
    "\n"
    "An INPUT is a file or a folder; a folder stands for its *.LP, *.lp and *.mps files, sorted "
    "by\n"
    "name. A file is an LP text file as the library writes it (\"\\n\" or \"\\r\\n\" line ends), "
    "or\n"
    "an MPS file (.mps, .mps.gz) or an LP file of other solvers (.lp whose first line is not\n"
    "\"# LP Problem\") that states a packing problem.\n"
    "\n"
    "For each input it prints the values and the objective of the continuous solution, then those\n"
    "of the integer solution, then the line \"Integer status: ...\"; with more than one input "
    "each\n"
    "input's block begins with the line \"== INPUT\". Numbers are printed in full precision.\n"
    "\n"
    "  --float            solve the continuous variant only\n"
    "  --int              solve the integer variant only\n"
    "  --round            also print the continuous solution rounded down, after it\n"
    "  --write S E        write the model as output/WSN_SS_EEE.LP (series S 0..99, experiment\n"
    "                     E 0..999); the folder \"output\" is created when missing (one input)\n"
    "  --time-limit S     stop each solve after S seconds (wall clock) with its best solution\n"
    "  --gap G            stop the integer search once the best solution is within the relative\n"
    "                     gap G of the bound (0.01: 1%)\n"
    "  --node-limit N     stop each integer search after N search nodes with its best solution;\n"
    "                     unlike a time limit, the same input, threads and N give the same\n"
    "                     result whatever the machine's load\n"
    "  --progress         print a progress line on stderr at most every second during a solve\n"
    "                     (on by default on a terminal once a solve has run 2 s)\n"
    "  --jobs N           solve N inputs at once (default 1); output stays in input order\n"
    "  --threads N        threads for each integer search (default 1); the same input and\n"
    "                     options give the same solution whatever the machine's load\n"
    "  --csv FILE         write one CSV line per input and variant to FILE (\"-\": standard\n"
    "                     output, instead of the solutions)\n"
    "  --solutions DIR    write DIR/NAME.float.sol and DIR/NAME.int.sol, \"INDEX VALUE\" a line\n"
    "  --shard K/N        solve only the K-th of N slices of the inputs (sorted by name; every\n"
    "                     input is in exactly one slice), in their sorted order\n"
    "  --resume           with --csv FILE: skip the inputs and variants that FILE holds complete\n"
    "                     lines for and add the new lines in the order of one run (a line cut\n"
    "                     by a killed run, and a variant a stop interrupted, are solved again)\n"
    "  --export-mps FILE  write the model as an MPS file (integer columns unless --float)\n"
    "  --export-lp FILE   write the model as an LP file of other solvers (the same)\n"
    "  -h, --help         print this text\n"
    "  --version          print the version\n"
    "  --                 end of the options\n"
    "\n"
    "SIGINT, SIGTERM or SIGHUP during a solve stops it and prints its best solution; a second\n"
    "SIGINT ends the program at once. What a stop leaves unsolved is named on stderr; --resume\n"
    "goes on from there. A CSV that another run is writing is refused.\n"
    "Output files are written whole or not at all; an output that is an input (by any name),\n"
    "or that would replace a model, is refused; /dev/stdout, /dev/fd/N and /proc/self/fd/N are\n"
    "written through their descriptor, refused when it is not open.\n"
    "Exit status: 0 success, 1 a solve failed, a stop left something unsolved or an output could\n"
    "not be written, 2 bad usage or a bad INPUT.\n";

namespace {

// A whole decimal number from 0 to high, nothing else.
bool ParseBoundedNumber(const char* text, int high, int& value) {
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 4) return false;
    int number = 0;
    for (std::size_t k = 0; k < length; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        number = number * 10 + (text[k] - '0');
    }
    if (number > high) return false;
    value = number;
    return true;
}

// A whole decimal number from 1 to 10^18, nothing else.
bool ParseCount(const char* text, long long& value) {
    const char* const end = text + std::strlen(text);
    if (text == end || *text < '0' || *text > '9') return false;
    long long number = 0;
    const std::from_chars_result result = std::from_chars(text, end, number);
    if (result.ec != std::errc() || result.ptr != end || number < 1 ||
        number > 1000000000000000000LL)
        return false;
    value = number;
    return true;
}

// A finite decimal number without sign, in any locale.
bool ParseNumber(const char* text, double& value) {
    const char* const end = text + std::strlen(text);
    if (text == end || *text == '-' || *text == '+') return false;
    double number = 0.0;
    const std::from_chars_result result = std::from_chars(text, end, number);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(number)) return false;
    value = number;
    return true;
}

}  // namespace

bool ParseArguments(int argc, const char* const* argv, Options& options, std::string& problem) {
    bool onlyContinuous = false;
    bool onlyInteger = false;
    bool optionsEnded = false;
    // The value of the option at k, or null (and problem set) when there is none.
    const auto value = [&](int& k, const std::string& option, const char* what) -> const char* {
        if (k + 1 >= argc || argv[k + 1][0] == '\0') {
            problem = option + " needs " + what;
            return nullptr;
        }
        return argv[++k];
    };
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (optionsEnded || argument.empty() || argument == "-" || argument[0] != '-') {
            if (argument.empty()) {
                problem = "an empty input name";
                return false;
            }
            options.inputs.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--float") {
            onlyContinuous = true;
        } else if (argument == "--int") {
            onlyInteger = true;
        } else if (argument == "--round") {
            options.round = true;
        } else if (argument == "--progress") {
            options.progress = true;
        } else if (argument == "--resume") {
            options.resume = true;
        } else if (argument == "--shard") {
            const char* text = value(k, argument, "a slice K/N, 1 <= K <= N <= 9999");
            if (text == nullptr) return false;
            const char* slash = std::strchr(text, '/');
            const std::string first = slash == nullptr ? std::string() : std::string(text, slash);
            if (slash == nullptr || !ParseBoundedNumber(first.c_str(), 9999, options.shard) ||
                !ParseBoundedNumber(slash + 1, 9999, options.shards) || options.shard < 1 ||
                options.shard > options.shards) {
                problem = "--shard needs a slice K/N, 1 <= K <= N <= 9999";
                return false;
            }
        } else if (argument == "--write") {
            if (k + 2 >= argc || !ParseBoundedNumber(argv[k + 1], 99, options.series) ||
                !ParseBoundedNumber(argv[k + 2], 999, options.experiment)) {
                problem = "--write needs a series number 0..99 and an experiment number 0..999";
                return false;
            }
            options.write = true;
            k += 2;
        } else if (argument == "--jobs") {
            const char* text = value(k, argument, "a number of jobs 1..1024");
            if (text == nullptr) return false;
            if (!ParseBoundedNumber(text, 1024, options.jobs) || options.jobs < 1) {
                problem = "--jobs needs a number of jobs 1..1024";
                return false;
            }
        } else if (argument == "--threads") {
            const char* text = value(k, argument, "a number of threads 1..256");
            if (text == nullptr) return false;
            if (!ParseBoundedNumber(text, 256, options.threads) || options.threads < 1) {
                problem = "--threads needs a number of threads 1..256";
                return false;
            }
        } else if (argument == "--node-limit") {
            const char* text = value(k, argument, "a number of nodes 1..10^18");
            if (text == nullptr) return false;
            if (!ParseCount(text, options.nodeLimit)) {
                problem = "--node-limit needs a number of nodes 1..10^18";
                return false;
            }
        } else if (argument == "--time-limit" || argument == "--gap") {
            const bool limit = argument == "--time-limit";
            const char* what =
                limit ? "a number of seconds above 0" : "a relative gap of 0 or more";
            const char* text = value(k, argument, what);
            if (text == nullptr) return false;
            double number = 0.0;
            if (!ParseNumber(text, number) || (limit && number <= 0.0)) {
                problem = argument + " needs " + what;
                return false;
            }
            (limit ? options.timeLimit : options.gap) = number;
        } else if (argument == "--csv" || argument == "--solutions" || argument == "--export-mps" ||
                   argument == "--export-lp") {
            const bool folder = argument == "--solutions";
            const char* text = value(k, argument, folder ? "a folder" : "a file name");
            if (text == nullptr) return false;
            (argument == "--csv"          ? options.csv
             : folder                     ? options.solutions
             : argument == "--export-mps" ? options.exportMps
                                          : options.exportLp) = text;
        } else {
            problem = "unknown option '" + argument + "'";
            return false;
        }
    }
    if (onlyContinuous && onlyInteger) {
        problem = "--float and --int exclude each other";
        return false;
    }
    if (onlyInteger && options.round) {
        problem = "--round rounds the continuous solution, which --int leaves out";
        return false;
    }
    if (options.resume && (options.csv.empty() || options.csv == "-")) {
        problem = "--resume goes on with a CSV file: it needs --csv FILE";
        return false;
    }
    if ((options.shard != 0 || options.resume) && options.inputs.empty()) {
        problem = std::string(options.shard != 0 ? "--shard slices" : "--resume goes on with") +
                  " the inputs: it needs at least one";
        return false;
    }
    options.continuous = !onlyInteger;
    options.integer = !onlyContinuous;
    // The test model is always written, as series 0 and experiment 0 unless --write says otherwise.
    if (options.inputs.empty()) options.write = true;
    return true;
}

bool CheckInputCount(const Options& options, std::size_t count, std::string& problem) {
    if (count <= 1) return true;
    const char* single = options.write                ? "--write"
                         : !options.exportMps.empty() ? "--export-mps"
                         : !options.exportLp.empty()  ? "--export-lp"
                                                      : nullptr;
    if (single == nullptr) return true;
    problem = std::string(single) + " writes one model: it takes one input";
    return false;
}

}  // namespace orvanta_app
