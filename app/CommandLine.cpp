/*
 * Turns the argument vector into a checked Options. ParseArguments walks the arguments once,
 * taking them as inputs or handing them to TakeOption, which looks the name up in two tables:
 * flags that set one bool, and options whose values go through a function of their own. Those
 * functions only say whether a value is good; TakeOption words the message. Combine runs after the
 * last argument, so its tests of what goes together do not depend on the order given.
 * CheckInputCount is separate because the number of inputs is known only once folders are listed.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

namespace orvanta_app {


// The extern declaration in the header gives this const array external linkage. The ranges named
// here also stand in the messages of kValued and in its calls of the parsers, so a changed limit
// has to change in all three places.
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
    "                     output, instead of the solutions); a manifest of orvanta-generate\n"
    "                     beside the inputs adds its parameters after the columns; FILE.json\n"
    "                     beside FILE records the run: command, date, host, versions, settings\n"
    "  --wide FILE        write one CSV line per input, its variants side by side: lp_objective,\n"
    "                     ip_objective, ip_bound, ip_gap, lp_ip_gap ((LP - IP) / LP), ...\n"
    "  --jsonl FILE       write one JSON object per input and variant to FILE, a line each, with\n"
    "                     the CSV's columns as keys\n"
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
    // At most four digits keep number at 9999 or below, so the sum cannot overflow and a higher
    // value of high has no effect. Leading zeros count: "0007" gives 7, "00007" is refused.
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
    // from_chars would accept a minus for a signed type; asking for a digit first refuses "-5" and
    // the empty text.
    if (text == end || *text < '0' || *text > '9') return false;
    long long number = 0;
    const std::from_chars_result result = std::from_chars(text, end, number);
    // A number too large for long long comes back as an error in ec; a ptr short of end means
    // trailing text, as in "1e6", where reading stops at the e.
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
    // from_chars also reads "inf" and "nan", which isfinite refuses; "1e999" is out of range and
    // fails through ec. "0.01" and "1e-2" both pass.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(number)) return false;
    value = number;
    return true;
}

}  // namespace

namespace {

// The options that stand alone.
struct Flag {
    const char* name;
    bool Options::*field;
};

// Two names may lead to one field, as --help and -h do. --float and --int only record what was
// given; Combine turns them into continuous and integer.
constexpr Flag kFlags[] = {
    {"--help", &Options::help},         {"-h", &Options::help},
    {"--version", &Options::version},   {"--round", &Options::round},
    {"--progress", &Options::progress}, {"--resume", &Options::resume},
    {"--float", &Options::onlyContinuous}, {"--int", &Options::onlyInteger},
};

// The options with values: what they need, as the message of a value missing or wrong says it,
// and how their values are taken (false for a wrong one).
struct Valued {
    const char* name;
    // Completes the message "NAME needs ...", so it has to state the limits that take enforces.
    const char* needs;
    // How many arguments after the name belong to the option; TakeOption makes sure they exist
    // before it calls take.
    int count;
    // A field may already be written when this returns false, since several entries assign first
    // and test afterwards. Options is therefore complete only after ParseArguments returns true.
    bool (*take)(const char* const* values, Options& options);
};

// Splits at the first slash: "2/8" gives shard 2 and shards 8. "1/2/3" fails because "2/3" is not
// all digits; "0/4" and "5/4" parse but fail the last two comparisons.
bool TakeShard(const char* const* values, Options& options) {
    const char* text = values[0];
    const char* slash = std::strchr(text, '/');
    // ParseBoundedNumber needs zero-terminated text, so the part before the slash is copied out.
    // Without a slash the copy is empty, and the return fails before it forms slash + 1.
    const std::string first = slash == nullptr ? std::string() : std::string(text, slash);
    return slash != nullptr && ParseBoundedNumber(first.c_str(), 9999, options.shard) &&
           ParseBoundedNumber(slash + 1, 9999, options.shards) && options.shard >= 1 &&
           options.shard <= options.shards;
}

// Serves --gap as well as --time-limit. A stored time limit of 0 means no limit, so aboveZero
// refuses a 0 given as one; a gap of 0 is accepted and equals the default.
bool TakeSeconds(const char* text, bool aboveZero, double& field) {
    double number = 0.0;
    if (!ParseNumber(text, number) || (aboveZero && number <= 0.0)) return false;
    field = number;
    return true;
}

// Lambdas without captures convert to the plain function pointer in take. File names are stored
// first and then tested for being empty; of the file options only --wide refuses "-". An option
// given twice is taken twice, so the later value stands.
const Valued kValued[] = {
    {"--shard", "a slice K/N, 1 <= K <= N <= 9999", 1, TakeShard},
    {"--write", "a series number 0..99 and an experiment number 0..999", 2,
     [](const char* const* v, Options& o) {
         // One assignment both stores and returns the outcome: "3 12" sets write to true, while a
         // bad number leaves it false and fails the option.
         return o.write = ParseBoundedNumber(v[0], 99, o.series) &&
                          ParseBoundedNumber(v[1], 999, o.experiment);
     }},
    {"--jobs", "a number of jobs 1..1024", 1,
     [](const char* const* v, Options& o) { return ParseBoundedNumber(v[0], 1024, o.jobs) && o.jobs >= 1; }},
    {"--threads", "a number of threads 1..256", 1,
     [](const char* const* v, Options& o) {
         return ParseBoundedNumber(v[0], 256, o.threads) && o.threads >= 1;
     }},
    {"--node-limit", "a number of nodes 1..10^18", 1,
     [](const char* const* v, Options& o) { return ParseCount(v[0], o.nodeLimit); }},
    {"--time-limit", "a number of seconds above 0", 1,
     [](const char* const* v, Options& o) { return TakeSeconds(v[0], true, o.timeLimit); }},
    {"--gap", "a relative gap of 0 or more", 1,
     [](const char* const* v, Options& o) { return TakeSeconds(v[0], false, o.gap); }},
    {"--csv", "a file name", 1, [](const char* const* v, Options& o) { return !(o.csv = v[0]).empty(); }},
    {"--wide", "a file name (not \"-\")", 1,
     [](const char* const* v, Options& o) { return !(o.wide = v[0]).empty() && o.wide != "-"; }},
    {"--jsonl", "a file name", 1,
     [](const char* const* v, Options& o) { return !(o.jsonl = v[0]).empty(); }},
    {"--solutions", "a folder", 1,
     [](const char* const* v, Options& o) { return !(o.solutions = v[0]).empty(); }},
    {"--export-mps", "a file name", 1,
     [](const char* const* v, Options& o) { return !(o.exportMps = v[0]).empty(); }},
    {"--export-lp", "a file name", 1,
     [](const char* const* v, Options& o) { return !(o.exportLp = v[0]).empty(); }},
};

// The option at k with its values (k moves past them); false with problem set for an unknown
// option or a value missing or wrong.
bool TakeOption(int argc, const char* const* argv, int& k, Options& options,
                std::string& problem) {
    // Names have to match in full, so "--jobs=4" is an unknown option.
    const std::string argument = argv[k];
    for (const Flag& flag : kFlags)
        if (argument == flag.name) return options.*flag.field = true;
    for (const Valued& valued : kValued) {
        if (argument != valued.name) continue;
        // One value may not be empty; --write's two are read as numbers.
        const bool missing =
            k + valued.count >= argc || (valued.count == 1 && argv[k + 1][0] == '\0');
        // missing is tested first, so take does not read past argv: for "--write 3" argc is 3 and
        // k is 1, and 1 + 2 >= 3 finds a value missing. A leading minus does not matter in a file
        // name: "--csv --float" names the file "--float".
        if (missing || !valued.take(argv + k + 1, options)) {
            problem = argument + " needs " + valued.needs;
            return false;
        }
        // Leaves k on the last value; the loop in ParseArguments then steps past it. "--write 3
        // 12" at k = 1 ends at 3, and 4 is read next.
        k += valued.count;
        return true;
    }
    problem = "unknown option '" + argument + "'";
    return false;
}

// The options that go together, and what the ones given leave to the defaults.
bool Combine(Options& options, std::string& problem) {
    if (options.onlyContinuous && options.onlyInteger) {
        problem = "--float and --int exclude each other";
        return false;
    }
    if (options.onlyInteger && options.round) {
        problem = "--round rounds the continuous solution, which --int leaves out";
        return false;
    }
    if (options.resume && (options.csv.empty() || options.csv == "-")) {
        problem = "--resume goes on with a CSV file: it needs --csv FILE";
        return false;
    }
    if (options.resume && !options.wide.empty()) {
        problem = "--wide writes the lines of this run's inputs only: it does not go with --resume";
        return false;
    }
    // An accepted shard is at least 1, so 0 means that --shard was not given. With both options
    // the message speaks of --shard.
    if ((options.shard != 0 || options.resume) && options.inputs.empty()) {
        problem = std::string(options.shard != 0 ? "--shard slices" : "--resume goes on with") +
                  " the inputs: it needs at least one";
        return false;
    }
    options.continuous = !options.onlyInteger;
    options.integer = !options.onlyContinuous;
    // The test model is always written, as series 0 and experiment 0 unless --write says otherwise.
    if (options.inputs.empty()) options.write = true;
    return true;
}

}  // namespace

// Adds to what options already holds, so it expects a fresh Options. It stops at the first fault,
// and --help is no shortcut: a bad option elsewhere on the line still gives false.
bool ParseArguments(int argc, const char* const* argv, Options& options, std::string& problem) {
    bool optionsEnded = false;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        // Refused even after "--". Without this test an empty argument would count as an input
        // below, as it does not begin with a minus.
        if (argument.empty()) {
            problem = "an empty input name";
            return false;
        }
        // A lone "-" is an input, and after "--" so is a name such as "-a.LP" or a second "--".
        if (optionsEnded || argument == "-" || argument[0] != '-') {
            options.inputs.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (!TakeOption(argc, argv, k, options, problem)) {
            return false;
        }
    }
    return Combine(options, problem);
}

bool CheckInputCount(const Options& options, std::size_t count, std::string& problem) {
    if (count <= 1) return true;
    // Picks the name for the message, in this order: --write with --export-lp is reported as
    // --write. Null means that no option limits the count.
    const char* single = options.write                ? "--write"
                         : !options.exportMps.empty() ? "--export-mps"
                         : !options.exportLp.empty()  ? "--export-lp"
                                                      : nullptr;
    if (single == nullptr) return true;
    problem = std::string(single) + " writes one model: it takes one input";
    return false;
}

}  // namespace orvanta_app
