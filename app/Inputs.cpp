/*
 * Expands the command line's files and folders into the list of inputs, and checks before anything
 * is written that no output would destroy an input, another output or an existing model.
 * ListInputs gives each input its path and the short name that its solution files take.
 * CheckOutputs then gathers the paths the options lead to and compares them in two ways: by
 * resolved path, which also works for files that do not exist yet, and by device and inode, which
 * finds hard links. The first conflict ends the check with a message in problem.
 */
#include "Inputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "ModelFiles.h"
#include "StandardFormats.h"
#include "WholeFile.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvanta_app {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size is compared first because the subtraction would wrap around for a text shorter than
    // its tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsModelName(const std::string& name) {
    // Upper and lower case differ here, and ".mps.gz" is left out: a folder's compressed files are
    // not picked up, though one can be named directly.
    return EndsWith(name, ".LP") || EndsWith(name, ".lp") || EndsWith(name, ".mps");
}

// What a path names, links and "." or ".." resolved, so that two spellings of one file compare
// equal whether it exists or not.
std::string FileKey(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    // If links cannot be resolved, the absolute path with "." and ".." removed has to serve as the
    // key.
    return error ? absolute.string() : canonical.string();
}

struct Output {
    std::string option;
    std::string path;
};

// The device and inode of an existing file, links followed: a hard link of a file, or a name of
// /proc that leads to it, is the same file under another name.
using FileIdentity = std::pair<unsigned long long, unsigned long long>;
bool IdentityOf(const std::string& path, FileIdentity& identity) {
#ifdef _WIN32
    (void)path;
    (void)identity;
    // Without an identity, CheckOutputs compares by FileKey alone.
    return false;
#else
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    identity = {static_cast<unsigned long long>(status.st_dev),
                static_cast<unsigned long long>(status.st_ino)};
    return true;
#endif
}

// An output of the system's name space: a descriptor that is not open for writing is refused, and
// so is a folder of solution files there.
bool CheckSystemName(const Output& output, std::string& problem) {
    const orvanta_files::SystemName name = orvanta_files::ClassifyName(output.path);
    if (name.descriptor >= 0 && !orvanta_files::IsWritableDescriptor(name.descriptor)) {
        problem = output.option + " names the descriptor " + std::to_string(name.descriptor) +
                  ", which is not open for writing: '" + output.path + "'";
        return false;
    }
    return true;
}

}  // namespace

std::string LpTextFileName(int series, int experiment) {
    char name[32];
    // Pads with zeros: series 3 and experiment 12 give WSN_03_012.LP. The ranges of --write keep
    // the name at 13 characters, well within the buffer.
    std::snprintf(name, sizeof name, "WSN_%02d_%03d.LP", series, experiment);
    return name;
}

bool CheckOutputs(const Options& options, const std::vector<Input>& inputs, std::string& problem) {
    std::map<std::string, const std::string*> inputKeys;
    std::map<FileIdentity, const std::string*> inputIdentities;
    for (const Input& input : inputs) {
        // emplace keeps the first entry, so an input given twice is reported under its first
        // spelling. The maps point into inputs, which has to stay unchanged meanwhile.
        inputKeys.emplace(FileKey(input.path), &input.path);
        FileIdentity identity;
        if (IdentityOf(input.path, identity)) inputIdentities.emplace(identity, &input.path);
    }
    if (!options.solutions.empty() && orvanta_files::ClassifyName(options.solutions).system) {
        problem = "--solutions writes into a folder of files, not under /dev or /proc: '" +
                  options.solutions + "'";
        return false;
    }
    std::vector<Output> outputs;
    if (!options.csv.empty() && options.csv != "-") {
        outputs.push_back({"--csv", options.csv});
        // The run record beside the table is checked like an output of its own; a system name such
        // as /dev/stdout gets no such companion.
        if (!orvanta_files::ClassifyName(options.csv).system)
            outputs.push_back({"--csv", options.csv + ".json"});
    }
    if (!options.wide.empty()) {
        outputs.push_back({"--wide", options.wide});
        if (!orvanta_files::ClassifyName(options.wide).system)
            outputs.push_back({"--wide", options.wide + ".json"});
    }
    if (!options.jsonl.empty()) outputs.push_back({"--jsonl", options.jsonl});
    if (!options.exportMps.empty()) outputs.push_back({"--export-mps", options.exportMps});
    if (!options.exportLp.empty()) outputs.push_back({"--export-lp", options.exportLp});
    if (options.write)
        outputs.push_back(
            {"--write",
             (fs::path("output") / LpTextFileName(options.series, options.experiment)).string()});
    // Both variants are listed even if only one is solved, so the check is stricter than the run
    // needs.
    if (!options.solutions.empty())
        for (const Input& input : inputs)
            for (const char* variant : {".float.sol", ".int.sol"})
                outputs.push_back(
                    {"--solutions", (fs::path(options.solutions) / (input.name + variant)).string()});
    // These maps hold pointers into outputs, so the list has to be complete by now: a later
    // push_back could move its elements.
    std::map<std::string, const Output*> outputKeys;
    std::map<FileIdentity, const Output*> outputIdentities;
    for (const Output& output : outputs) {
        if (!CheckSystemName(output, problem)) return false;
        if ((output.option == "--export-mps" || output.option == "--export-lp") &&
            orvanta_formats::IsCompressedName(output.path) && !orvanta_formats::CanCompress()) {
            problem = output.option + " '" + output.path +
                      "': this build writes no compressed files (built without zlib)";
            return false;
        }
        const std::string key = FileKey(output.path);
        FileIdentity identity;
        const bool exists = IdentityOf(output.path, identity);
        // Identity finds an input under another hard link, the key finds it by path. The lookup
        // with at is reached only when the key is known to be there.
        const auto input = exists ? inputIdentities.find(identity) : inputIdentities.end();
        if (input != inputIdentities.end() || inputKeys.count(key) != 0) {
            const std::string& name =
                input != inputIdentities.end() ? *input->second : *inputKeys.at(key);
            problem = output.option + " would overwrite the input '" + name + "'";
            return false;
        }
        auto [other, fresh] = outputKeys.emplace(key, &output);
        // Two names of one special file (/dev/null twice) write nothing over each other.
        if (fresh && exists && !orvanta_files::ClassifyName(output.path).system) {
            // Two existing names with different keys may still be one file through a hard link;
            // the second one fails to enter this map.
            const auto [same, unseen] = outputIdentities.emplace(identity, &output);
            if (!unseen) {
                fresh = false;
                // other still points to the present output, just entered under its own key.
                // Looking up the earlier output's key makes the message name both options.
                other = outputKeys.find(FileKey(same->second->path));
            }
        }
        if (!fresh) {
            problem = other->second->option + " and " + output.option + " name the same file '" +
                      output.path + "'";
            return false;
        }
        if (orvanta_files::ClassifyName(output.path).system) continue;
        std::error_code error;
        // A path that does not exist yet, or is no regular file, holds no model to protect.
        if (!fs::is_regular_file(output.path, error)) continue;
        // Another run's export of the same format may be replaced; a model of another kind not.
        const bool lpText = orvanta_formats::HoldsLpText(output.path);
        // Tables refuse a file that holds LP text or has a model's name. An export refuses only
        // the other kinds: --export-mps may replace an old a.mps but not a.lp, and --export-lp may
        // replace a.lp unless it holds LP text. Files of --write and --solutions are replaced
        // freely.
        const bool holdsModel =
            output.option == "--csv" || output.option == "--jsonl" || output.option == "--wide"
                                              ? lpText || IsModelName(output.path) ||
                                                    orvanta_formats::IsMpsName(output.path)
            : output.option == "--export-mps" ? lpText || EndsWith(output.path, ".LP") ||
                                                    EndsWith(output.path, ".lp")
            : output.option == "--export-lp"  ? lpText || orvanta_formats::IsMpsName(output.path)
                                              : false;
        if (holdsModel) {
            problem = output.option + " would overwrite '" + output.path + "', which holds a model";
            return false;
        }
    }
    return true;
}

std::string SolutionName(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    for (const char* ending : {".mps.gz", ".mps", ".LP", ".lp"}) {
        // Only one ending goes, hence the break: "a.lp.mps" becomes "a.lp", not "a". A file named
        // just ".lp" keeps its name, which would otherwise be empty.
        if (EndsWith(name, ending) && name.size() > std::char_traits<char>::length(ending)) {
            name.resize(name.size() - std::char_traits<char>::length(ending));
            break;
        }
    }
    return name;
}

bool ListInputs(const std::vector<std::string>& arguments, bool solutionNames,
                std::vector<Input>& inputs, std::string& problem) {
    inputs.clear();
    for (const std::string& argument : arguments) {
        std::error_code error;
        // Whatever is not a folder is taken as a file without a test, so a missing file is not
        // reported here.
        if (!fs::is_directory(argument, error)) {
            inputs.push_back({argument, SolutionName(argument)});
            continue;
        }
        std::vector<std::string> names;
        // Subfolders are not entered. A failing step sets error and ends the loop, and the test
        // after it refuses the folder rather than solve part of it.
        for (fs::directory_iterator it(argument, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            // An error code of its own, so that one entry whose type cannot be read is skipped
            // without ending the listing.
            std::error_code kind;
            if (IsModelName(name) && it->is_regular_file(kind)) names.push_back(name);
        }
        if (error) {
            problem = "cannot list the folder '" + argument + "': " + error.message();
            return false;
        }
        if (names.empty()) {
            problem = "the folder '" + argument + "' holds no *.LP, *.lp or *.mps file";
            return false;
        }
        // Directory order is unspecified; sorting makes it repeatable. It goes by bytes, so "B.LP"
        // comes before "a.LP". The arguments themselves keep their given order.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            inputs.push_back({(fs::path(argument) / name).string(), SolutionName(name)});
    }
    if (!solutionNames) return true;
    // Two inputs of one name would write the same solution files.
    std::map<std::string, const std::string*> seen;
    // x/a.LP and y/a.mps both have the name "a" and collide here, as does one file given twice.
    for (const Input& input : inputs) {
        const auto [at, fresh] = seen.emplace(input.name, &input.path);
        if (!fresh) {
            problem = "'" + *at->second + "' and '" + input.path +
                      "' give the same solution files " + input.name + ".*.sol";
            return false;
        }
    }
    return true;
}

}  // namespace orvanta_app
