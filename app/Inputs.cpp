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

namespace orvanta_app {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsModelName(const std::string& name) {
    return EndsWith(name, ".LP") || EndsWith(name, ".lp") || EndsWith(name, ".mps");
}

// What a path names, links and "." or ".." resolved, so that two spellings of one file compare
// equal whether it exists or not.
std::string FileKey(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    const fs::path canonical = fs::weakly_canonical(absolute, error);
    return error ? absolute.string() : canonical.string();
}

struct Output {
    std::string option;
    std::string path;
};

}  // namespace

std::string LpTextFileName(int series, int experiment) {
    char name[32];
    std::snprintf(name, sizeof name, "WSN_%02d_%03d.LP", series, experiment);
    return name;
}

bool CheckOutputs(const Options& options, const std::vector<Input>& inputs, std::string& problem) {
    std::map<std::string, const std::string*> inputKeys;
    for (const Input& input : inputs) inputKeys.emplace(FileKey(input.path), &input.path);
    std::vector<Output> outputs;
    if (!options.csv.empty() && options.csv != "-") outputs.push_back({"--csv", options.csv});
    if (!options.exportMps.empty()) outputs.push_back({"--export-mps", options.exportMps});
    if (!options.exportLp.empty()) outputs.push_back({"--export-lp", options.exportLp});
    if (options.write)
        outputs.push_back(
            {"--write",
             (fs::path("output") / LpTextFileName(options.series, options.experiment)).string()});
    if (!options.solutions.empty())
        for (const Input& input : inputs)
            for (const char* variant : {".float.sol", ".int.sol"})
                outputs.push_back(
                    {"--solutions", (fs::path(options.solutions) / (input.name + variant)).string()});
    std::map<std::string, const Output*> outputKeys;
    for (const Output& output : outputs) {
        if ((output.option == "--export-mps" || output.option == "--export-lp") &&
            orvanta_formats::IsCompressedName(output.path) && !orvanta_formats::CanCompress()) {
            problem = output.option + " '" + output.path +
                      "': this build writes no compressed files (built without zlib)";
            return false;
        }
        const std::string key = FileKey(output.path);
        if (const auto input = inputKeys.find(key); input != inputKeys.end()) {
            problem = output.option + " would overwrite the input '" + *input->second + "'";
            return false;
        }
        const auto [other, fresh] = outputKeys.emplace(key, &output);
        if (!fresh) {
            problem = other->second->option + " and " + output.option + " name the same file '" +
                      output.path + "'";
            return false;
        }
        std::error_code error;
        if (!fs::is_regular_file(output.path, error)) continue;
        // Another run's export of the same format may be replaced; a model of another kind not.
        const bool lpText = orvanta_formats::HoldsLpText(output.path);
        const bool holdsModel =
            output.option == "--csv"          ? lpText || IsModelName(output.path) ||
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
        if (!fs::is_directory(argument, error)) {
            inputs.push_back({argument, SolutionName(argument)});
            continue;
        }
        std::vector<std::string> names;
        for (fs::directory_iterator it(argument, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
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
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            inputs.push_back({(fs::path(argument) / name).string(), SolutionName(name)});
    }
    if (!solutionNames) return true;
    // Two inputs of one name would write the same solution files.
    std::map<std::string, const std::string*> seen;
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
