// orvanta-generate: writes a series of sensor-network lifetime models as LP text files, with the
// library's writer, and a manifest of the parameters and the seed of each (see kUsage and the
// README).
//
// Exit status: 0 success; 1 a file could not be written; 2 bad usage.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "SensorModel.h"
#include "SensorNetwork.h"
#include "SensorSeries.h"
#include "WholeFile.h"
#include "orvanta/OVLpText.h"
#include "orvanta/OVMathModel.h"

#ifndef ORVANTA_VERSION
// Stands in when the build defines no version; the value is printed by --version and handed to
// ManifestLine for each model.
#define ORVANTA_VERSION "unknown"
#endif

namespace {

namespace fs = std::filesystem;
using orvanta_generate::SensorParameters;

constexpr char kProgram[] = "orvanta-generate";

// The ranges and defaults told here are held again as numbers in ParseArguments, in its "needs"
// texts and in Options, so a changed limit has to be changed in all of them.
const char kUsage[] =
    "Usage: orvanta-generate [OPTIONS]\n"
    "       orvanta-generate --help | --version\n"
    "\n"
    "Writes a series of sensor-network lifetime models as LP text files\n"
    "FOLDER/output/WSN_SS_EEE.LP (series SS, experiments EEE from --first on) and\n"
    "FOLDER/output/WSN_SS.manifest.csv, a line of parameters and seed for each model written\n"
    "(the lines of the series' other models in that folder are kept).\n"
    "Rows are sensors with their battery as right part, columns are covers: sets of sensors\n"
    "that together see every target that any sensor sees, each minimal. Sensors and targets\n"
    "lie at random on a square field whose edges wrap.\n"
    "\n"
    "  --series S          the series number 0..99 (default 1)\n"
    "  --count N           the number of models (default 1)\n"
    "  --first E           the experiment number of the first model (default 0); the last one,\n"
    "                      E + N - 1, is at most 999\n"
    "  --sensors N         sensors, the rows, 1..5000 (default 1000)\n"
    "  --covers N          covers, the columns, 1..5000 (default: as many as sensors)\n"
    "  --targets N         targets 1..1000 (default 30)\n"
    "  --radius R          the sensing radius as a fraction of the field's side, above 0 and at\n"
    "                      most 0.5 (default: the radius whose disc covers 7.5% of the field,\n"
    "                      0.15450968...)\n"
    "  --battery LOW-HIGH  batteries drawn from LOW..HIGH, 1 <= LOW <= HIGH <= 1000000\n"
    "                      (default 1-20)\n"
    "  --seed N            the base seed 0..18446744073709551615 (default 1); each model's seed\n"
    "                      is derived from it, its series and number, and the sizes, so that no\n"
    "                      two models of one base seed share a seed\n"
    "  --folder DIR        write into DIR/output, created when missing (default: the current\n"
    "                      folder)\n"
    "  -h, --help          print this text\n"
    "  --version           print the version\n"
    "\n"
    "Files are written whole or not at all. Exit status: 0 success, 1 a file could not be\n"
    "written, 2 bad usage.\n";

// What the command line asks for, filled by ParseArguments. The initial values are the defaults of
// options that are not given; those of the network come from SensorParameters.
struct Options {
    bool help = false;
    bool version = false;
    int series = 1;
    int count = 1;
    int first = 0;
    // Covers default to the number of sensors, which is known only after the last argument, so the
    // parser notes whether --covers came at all.
    bool coversGiven = false;
    bool radiusGiven = false;
    double radius = 0.0;
    std::uint64_t seed = 1;
    // Empty stands for the current folder; --folder refuses an empty text, so this is reached only
    // by leaving the option out.
    std::string folder;
    SensorParameters network;
};

// A whole decimal number, nothing else, within [low, high].
bool ParseWhole(const char* text, std::uint64_t low, std::uint64_t high, std::uint64_t& value) {
    const char* const end = text + std::strlen(text);
    // from_chars would take a minus sign for a double but not for an unsigned number; refusing
    // signs up front gives this parser and ParseRadius the same rule.
    if (text == end || *text == '+' || *text == '-') return false;
    std::uint64_t number = 0;
    const std::from_chars_result result = std::from_chars(text, end, number);
    // A number too large for 64 bits shows in ec, and trailing characters in ptr: "12x" stops at
    // the x, short of end. value is left untouched on every refusal.
    if (result.ec != std::errc() || result.ptr != end || number < low || number > high)
        return false;
    value = number;
    return true;
}

// Both bounds must be 0 or more, because they are compared as unsigned numbers: a low of -1 would
// turn into the largest value and refuse nearly everything. As high is an int, the cast back loses
// nothing.
bool ParseInt(const char* text, int low, int high, int& value) {
    std::uint64_t number = 0;
    if (!ParseWhole(text, static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high),
                    number))
        return false;
    value = static_cast<int>(number);
    return true;
}

// "LOW-HIGH" with 1 <= LOW <= HIGH <= 1000000.
bool ParseRange(const char* text, int& low, int& high) {
    // The split is at the first dash, so "-5" leaves an empty first number and "1--5" a second one
    // with a sign; ParseWhole refuses both.
    const char* dash = std::strchr(text, '-');
    if (dash == nullptr) return false;
    const std::string first(text, dash);
    // The order matters: the first call stores low, which is then the lower bound of the second.
    // For "20-1", low becomes 20 and 1 is refused, so low may have changed even when the result is
    // false.
    return ParseInt(first.c_str(), 1, 1000000, low) && ParseInt(dash + 1, low, 1000000, high);
}

bool ParseRadius(const char* text, double& value) {
    const char* const end = text + std::strlen(text);
    if (text == end || *text == '+' || *text == '-') return false;
    double number = 0.0;
    const std::from_chars_result result = std::from_chars(text, end, number);
    // Written as a negated range so that "nan", which from_chars accepts, fails too: every
    // comparison with it is false. Exponents such as "1e-1" are accepted.
    if (result.ec != std::errc() || result.ptr != end || !(number > 0.0 && number <= 0.5))
        return false;
    value = number;
    return true;
}

// Reads options in any order; a repeated one overrides the earlier. --help and --version do not
// end the loop, so a bad argument after them still gives a usage error. On false, problem is set
// and options may be partly filled.
bool ParseArguments(int argc, char** argv, Options& options, std::string& problem) {
    for (int k = 1; k < argc; ++k) {
        const std::string argument = argv[k];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument == "--version") {
            options.version = true;
            continue;
        }
        // For the last argument there is no value: text is null and good starts false, and the
        // "good &&" in each branch keeps the null from the parsers. The name is still matched
        // first, so an unknown last argument is reported as unknown.
        const char* text = k + 1 < argc ? argv[k + 1] : nullptr;
        bool good = text != nullptr;
        const char* what = nullptr;
        SensorParameters& network = options.network;
        if (argument == "--series") {
            what = "a series number 0..99";
            good = good && ParseInt(text, 0, 99, options.series);
        } else if (argument == "--count") {
            what = "a number of models 1..1000";
            good = good && ParseInt(text, 1, 1000, options.count);
        } else if (argument == "--first") {
            what = "an experiment number 0..999";
            good = good && ParseInt(text, 0, 999, options.first);
        } else if (argument == "--sensors" || argument == "--covers") {
            what = argument == "--sensors" ? "a number of sensors 1..5000"
                                           : "a number of covers 1..5000";
            good = good && ParseInt(text, 1, 5000,
                                    argument == "--sensors" ? network.sensors : network.covers);
            options.coversGiven = options.coversGiven || argument == "--covers";
        } else if (argument == "--targets") {
            what = "a number of targets 1..1000";
            good = good && ParseInt(text, 1, 1000, network.targets);
        } else if (argument == "--radius") {
            what = "a radius above 0 and at most 0.5 (a fraction of the field's side)";
            good = good && ParseRadius(text, options.radius);
            options.radiusGiven = true;
        } else if (argument == "--battery") {
            what = "a range LOW-HIGH, 1 <= LOW <= HIGH <= 1000000";
            good = good && ParseRange(text, network.batteryLow, network.batteryHigh);
        } else if (argument == "--seed") {
            what = "a seed 0..18446744073709551615";
            good = good && ParseWhole(text, 0, UINT64_MAX, options.seed);
        } else if (argument == "--folder") {
            what = "a folder";
            good = good && text[0] != '\0';
            if (good) options.folder = text;
        } else {
            problem = "unknown argument '" + argument + "'";
            return false;
        }
        if (!good) {
            problem = argument + " needs " + what;
            return false;
        }
        // Steps over the value, whatever it looks like: "--folder --help" writes into a folder
        // named "--help".
        ++k;
    }
    // Checked after the loop since the two options may come in either order. --first 990 with
    // --count 10 ends at 999 and passes; a count of 11 would end at 1000.
    if (options.first + options.count - 1 > 999) {
        problem = "--first " + std::to_string(options.first) + " and --count " +
                  std::to_string(options.count) + " go beyond experiment 999";
        return false;
    }
    if (!options.coversGiven) options.network.covers = options.network.sensors;
    // Without --radius the squared radius that SensorParameters starts with stays as it is.
    if (options.radiusGiven)
        options.network.radiusSquared = orvanta_generate::RadiusSquaredOf(options.radius);
    return true;
}

// The flush pushes the text out at once, so that a failed write already shows in ferror when Run
// asks for it.
void Print(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// The lines of a series' manifest by model name, each with its line end.
using ManifestLines = std::map<std::string, std::string>;

// The lines of an earlier manifest of this form; one of another form holds none that are kept.
ManifestLines ReadManifest(const fs::path& path) {
    ManifestLines lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // getline drops the line end, so it is put back for the comparison with the header. A missing
    // or empty file ends here as well, with no lines.
    if (!std::getline(in, line) || line + "\n" != orvanta_generate::kManifestHeader) return lines;
    while (std::getline(in, line))
        if (!in.eof() && !line.empty()) lines[line.substr(0, line.find(','))] = line + "\n";
    return lines;
}

bool WriteManifest(const fs::path& path, const ManifestLines& lines) {
    // The whole manifest is made anew each time, its lines in the order of the map's keys, that
    // is, sorted by model name.
    std::string text = orvanta_generate::kManifestHeader;
    for (const auto& entry : lines) text += entry.second;
    orvanta_files::WholeFile file(path.string());
    file.Write(text);
    if (const std::error_code failed = file.Commit()) {
        Print(stderr, std::string(kProgram) + ": cannot write " + path.string() + ": " +
                          failed.message() + "\n");
        return false;
    }
    return true;
}

// Returns the exit status. It stops at the first failure; models finished before that stay, with
// their lines in the manifest.
int Generate(const Options& options) {
    const fs::path output = fs::path(options.folder.empty() ? "." : options.folder) / "output";
    std::error_code error;
    fs::create_directories(output, error);
    if (error) {
        Print(stderr, std::string(kProgram) + ": cannot create the folder \"" + output.string() +
                          "\": " + error.message() + "\n");
        return 1;
    }
    const SensorParameters& network = options.network;
    const fs::path path = output / orvanta_generate::ManifestFileName(options.series);
    // The manifest keeps the lines of models that this run does not write, and describes the
    // files on disk after every step: a model's old line goes before the model is replaced, its
    // new one once the model is in place.
    ManifestLines manifest = ReadManifest(path);
    for (int experiment = options.first; experiment < options.first + options.count; ++experiment) {
        SensorParameters parameters = network;
        // The seed depends on the experiment number, not on the position in the run, so --first 5
        // --count 1 makes the same model 5 as --first 0 --count 10. Radius and battery range do
        // not enter it: runs that differ only in these place sensors and targets alike.
        parameters.seed =
            orvanta_generate::ModelSeed(options.seed, options.series, experiment, network);
        const std::string model = orvanta_generate::ModelFileName(options.series, experiment);
        const std::string line = orvanta_generate::ManifestLine(options.series, experiment,
                                                                parameters, options.seed,
                                                                ORVANTA_VERSION);
        const auto old = manifest.find(model);
        // An equal line already describes the model about to be written, so it may stay while the
        // file is replaced.
        const bool same = old != manifest.end() && old->second == line;
        if (old != manifest.end() && !same) {
            manifest.erase(old);
            if (!WriteManifest(path, manifest)) return 1;
        }
        OVMathModel cells;
        orvanta_generate::FillModel(orvanta_generate::MakeSensorNetwork(parameters), cells);
        OVLpTextResult result;
        // The writer is given the user's folder, not the output folder made above; 1 is its result
        // for success.
        if (OVWriteLpText(cells, options.series, experiment, options.folder.c_str(), result) != 1) {
            Print(stderr, std::string(kProgram) + ": " + result.m_sMessage + "\n");
            return 1;
        }
        manifest[model] = line;
        // With model 0 unchanged, model 1 changed and model 2 new, the loop writes the manifest
        // three times: not for 0, twice for 1 (old line out, new line in) and once for 2.
        if (!same && !WriteManifest(path, manifest)) return 1;
    }
    // A rerun of the same models still writes the manifest (one of another form is replaced).
    return WriteManifest(path, manifest) ? 0 : 1;
}

int Run(int argc, char** argv) {
    Options options;
    std::string problem;
    if (!ParseArguments(argc, argv, options, problem)) {
        Print(stderr, std::string(kProgram) + ": " + problem + " (see " + kProgram + " --help)\n");
        return 2;
    }
    if (options.help || options.version) {
        const std::string version = std::string(kProgram) + " (Orvanta) " + ORVANTA_VERSION + "\n";
        // Help wins when both options are given.
        Print(stdout, options.help ? std::string(kUsage) : version);
        // Output that could not be written, for instance to a full disk, must not end with status
        // 0.
        if (std::ferror(stdout) == 0) return 0;
        Print(stderr, std::string(kProgram) + ": cannot write to standard output\n");
        return 1;
    }
    return Generate(options);
}

}  // namespace

int main(int argc, char** argv) {
    orvanta_files::ReserveStandardDescriptors();
    try {
        return Run(argc, argv);
    } catch (const std::exception& exception) {
        // Exceptions such as a failed allocation for a large model end as a message and status 1,
        // like a file that could not be written.
        Print(stderr, std::string(kProgram) + ": " + exception.what() + "\n");
    }
    return 1;
}
