#include "Inputs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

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

}  // namespace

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
