// orvanta-solve: solves the test model, or a packing problem read from an LP text file, in the
// continuous and the integer variant and prints the solution vectors.
//
// Exit status: 0 success; 1 a solve failed (the library has printed its message on the standard
// error stream), or the LP text file or standard output could not be written; 2 bad usage or a
// bad input file.
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "LpTextReader.h"
#include "orvanta/Orvanta.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

constexpr char kProgram[] = "orvanta-solve";

constexpr char kUsage[] =
    "Usage: orvanta-solve [--float | --int] [--round] [--write S E] [FILE.LP]\n"
    "       orvanta-solve --help\n"
    "\n"
    "Solves a packing problem: maximize the sum of the column variables so that in every row the\n"
    "columns holding a 1 add up to at most the row's right part. Without FILE.LP it solves the\n"
    "test model (1000 x 1000) and writes it as output/WSN_00_000.LP.\n"
    "\n"
    "Prints the values and the objective of the continuous solution, then those of the integer\n"
    "solution, then the line \"Integer status: ...\".\n"
    "\n"
    "  --float      solve the continuous variant only\n"
    "  --int        solve the integer variant only\n"
    "  --round      also print the continuous solution rounded down, after it\n"
    "  --write S E  write the model as output/WSN_SS_EEE.LP (series S 0..99, experiment E 0..999);\n"
    "               the folder \"output\" is created when missing\n"
    "  --help       print this text\n"
    "\n"
    "FILE.LP is an LP text file as the library writes it (\"\\n\" or \"\\r\\n\" line ends).\n"
    "Exit status: 0 success, 1 a solve failed or an output could not be written, 2 bad usage or\n"
    "a bad FILE.LP.\n";

struct Options {
    bool help = false;
    bool continuous = true;
    bool integer = true;
    bool round = false;
    bool write = false;
    int series = 0;
    int experiment = 0;
    std::string file;
};

// A whole decimal number from 0 to high, nothing else.
bool ParseBoundedNumber(const char* text, int high, int& value) {
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 3) return false;
    int number = 0;
    for (std::size_t k = 0; k < length; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        number = number * 10 + (text[k] - '0');
    }
    if (number > high) return false;
    value = number;
    return true;
}

// Fills options from the arguments; on a fault, problem says what is wrong.
bool ParseArguments(int argc, char** argv, Options& options, std::string& problem) {
    bool onlyContinuous = false;
    bool onlyInteger = false;
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--help") {
            options.help = true;
        } else if (argument == "--float") {
            onlyContinuous = true;
        } else if (argument == "--int") {
            onlyInteger = true;
        } else if (argument == "--round") {
            options.round = true;
        } else if (argument == "--write") {
            if (k + 2 >= argc || !ParseBoundedNumber(argv[k + 1], 99, options.series) ||
                !ParseBoundedNumber(argv[k + 2], 999, options.experiment)) {
                problem = "--write needs a series number 0..99 and an experiment number 0..999";
                return false;
            }
            options.write = true;
            k += 2;
        } else if (!argument.empty() && argument[0] == '-') {
            problem = "unknown option '" + argument + "'";
            return false;
        } else if (!options.file.empty()) {
            problem = "more than one file: '" + options.file + "' and '" + argument + "'";
            return false;
        } else {
            options.file = argument;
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
    options.continuous = !onlyInteger;
    options.integer = !onlyContinuous;
    // The test model is always written, as series 0 and experiment 0 unless --write says otherwise.
    if (options.file.empty()) options.write = true;
    return true;
}

const char* StatusText(int status) {
    switch (status) {
        case 1: return "proven optimal";
        case 2: return "not proven optimal";
        default: return "no integer solve";
    }
}

std::string LpTextFileName(int series, int experiment) {
    std::string name = "WSN_";
    if (series < 10) name += '0';
    name += std::to_string(series) + "_";
    if (experiment < 100) name += '0';
    if (experiment < 10) name += '0';
    return name + std::to_string(experiment) + ".LP";
}

// The library writes into the folder "output" but does not create it; the program does.
bool WriteModel(OVMathModel& model, int series, int experiment) {
    namespace fs = std::filesystem;
    const fs::path folder = "output";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::cerr << kProgram << ": cannot create the folder \"output\": " << error.message()
                  << std::endl;
        return false;
    }
    const fs::path file = folder / LpTextFileName(series, experiment);
    // The writer is silent when it cannot open the file and keeps an older file when it cannot
    // finish one: a file that is not there afterwards was not written. So an older file of that
    // name is set aside first, and put back unless a new one took its place.
    fs::path older = file;
    older += ".older";
    fs::rename(file, older, error);
    const bool setAside = !error;
    model.WriteOutput(series, experiment);
    const bool written = fs::is_regular_file(file, error);
    if (setAside) {
        if (written)
            fs::remove(older, error);
        else
            fs::rename(older, file, error);
    }
    if (!written) {
        std::cerr << kProgram << ": could not write " << file.string() << std::endl;
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    Options options;
    std::string problem;
    if (!ParseArguments(argc, argv, options, problem)) {
        std::cerr << kProgram << ": " << problem << " (see " << kProgram << " --help)" << std::endl;
        return kBadUsage;
    }
    if (options.help) {
        std::cout << kUsage << std::flush;
        return kSuccess;
    }

    OVMathModel model;
    if (options.file.empty()) {
        model.SetTestData();
    } else {
        orvanta_app::LpTextReader reader;
        if (!reader.ReadFile(options.file, model)) {
            std::cerr << reader.ErrorLine(options.file) << std::endl;
            return kBadUsage;
        }
    }
    if (options.write && !WriteModel(model, options.series, options.experiment)) return kFailed;

    // The vectors' WriteOutput takes an iostream; this one writes through standard output's buffer.
    std::iostream out(std::cout.rdbuf());
    Orvanta solver;
    // The solving members return 0 whatever happens; a failed solve leaves the vector as it was,
    // here empty, while a solve that worked gives it one value per column (at least one).
    const int columns = model.GetNbOfColumns();
    bool solved = true;
    if (options.continuous) {
        OVFloatSolution continuous;
        solver.CalcFloatSolution(model, continuous);
        if (continuous.m_nNbOfValues == columns) {
            continuous.WriteOutput(out);
            if (options.round) {
                OVIntSolution rounded;
                rounded.CreateByRoundFloatSolution(continuous);
                rounded.WriteOutput(out);
            }
        } else {
            solved = false;
        }
    }
    if (options.integer) {
        OVIntSolution integer;
        solver.CalcIntSolution(model, integer);
        if (integer.m_nNbOfValues == columns) {
            integer.WriteOutput(out);
            out << "Integer status: " << integer.m_nStatus << " (" << StatusText(integer.m_nStatus)
                << ")" << std::endl;
        } else {
            solved = false;
        }
    }
    // A full disk or a closed pipe behind standard output is a failure too, not a silent success.
    if (!out) {
        std::cerr << kProgram << ": cannot write to standard output" << std::endl;
        return kFailed;
    }
    return solved ? kSuccess : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    // Running out of memory for a model of 5000 x 5000 cells, or a failing output stream, ends
    // the program with a message instead of an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& exception) {
        std::cerr << kProgram << ": " << exception.what() << std::endl;
    } catch (...) {
        std::cerr << kProgram << ": unknown failure" << std::endl;
    }
    return kFailed;
}
