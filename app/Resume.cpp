#include "Resume.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "CsvSchema.h"
#include "Job.h"

namespace orvanta_app {
namespace {

namespace fs = std::filesystem;

using orvanta_results::kColumnCount;
using orvanta_results::kColumnNames;
using orvanta_results::kFirstSetting;
using orvanta_results::kStatus;

// The names of the run's settings columns, joined by commas.
std::string SettingNames() {
    std::string names;
    for (std::size_t c = kFirstSetting; c < kColumnCount; ++c)
        names += (c == kFirstSetting ? "" : ", ") + std::string(kColumnNames[c]);
    return names;
}

// The fields, joined by commas.
std::string Joined(std::vector<std::string>::const_iterator begin,
                   std::vector<std::string>::const_iterator end) {
    std::string text;
    for (auto field = begin; field != end; ++field) text += (field == begin ? "" : ",") + *field;
    return text;
}

}  // namespace

void SelectShard(int shard, int shards, std::vector<Input>& inputs) {
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const Input& a, const Input& b) { return a.path < b.path; });
    const auto edge = [&inputs, shards](int k) {
        return static_cast<std::ptrdiff_t>(static_cast<unsigned long long>(inputs.size()) *
                                           static_cast<unsigned long long>(k) /
                                           static_cast<unsigned long long>(shards));
    };
    const std::ptrdiff_t begin = edge(shard - 1);
    const std::ptrdiff_t end = edge(shard);
    inputs.erase(inputs.begin() + end, inputs.end());
    inputs.erase(inputs.begin(), inputs.begin() + begin);
}

bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields) {
    return orvanta_results::SplitCsvLine(line, fields);
}

bool ReadEarlierCsv(const std::string& path, const std::string& settings, EarlierCsv& earlier,
                    std::string& problem) {
    std::vector<std::string> ours;
    SplitCsvLine(settings, ours);
    earlier = EarlierCsv();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return true;
    if (!fs::is_regular_file(status)) {
        problem = "--resume goes on with a regular file: '" + path + "' is not one";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        problem = "--resume cannot read '" + path + "'";
        return false;
    }
    const std::string header = orvanta_results::CsvHeader();
    // A header that a killed run cut is written again; another first line is another file.
    if (text.compare(0, header.size(), header) != 0) {
        if (text.size() < header.size() && header.compare(0, text.size(), text) == 0) return true;
        problem = "--resume: '" + path + "' does not begin with the CSV header of this version (" +
                  header.substr(0, header.size() - 1) + ")";
        return false;
    }
    earlier.keep = header.size();
    std::vector<std::string> fields;
    std::size_t number = 1;
    for (std::size_t start = header.size(); start < text.size(); ++number) {
        const std::size_t end = text.find('\n', start);
        // No line end: the run was killed while it wrote this line.
        if (end == std::string::npos) break;
        if (!SplitCsvLine(text.substr(start, end - start), fields) ||
            fields.size() != kColumnCount ||
            fields[kStatus] == orvanta_results::StatusWord(OVSolveStopped))
            break;
        const auto theirs = fields.end() - static_cast<std::ptrdiff_t>(ours.size());
        if (!std::equal(ours.begin(), ours.end(), theirs)) {
            problem = "--resume: line " + std::to_string(number + 1) + " of '" + path +
                      "' was solved with other settings (" + SettingNames() + ": " +
                      Joined(theirs, fields.end()) + "; this run: " +
                      Joined(ours.begin(), ours.end()) + ")";
            return false;
        }
        earlier.done.emplace(fields[orvanta_results::kFile], fields[orvanta_results::kVariant]);
        start = end + 1;
        earlier.keep = start;
    }
    return true;
}

void SkipDone(const Options& options, const EarlierCsv& earlier, std::vector<Input>& inputs) {
    std::vector<Input> left;
    for (Input& input : inputs) {
        input.continuousDone = earlier.done.count({input.path, "float"}) != 0;
        input.integerDone = earlier.done.count({input.path, "int"}) != 0;
        const bool open = (options.continuous && !input.continuousDone) ||
                          (options.integer && !input.integerDone);
        if (open) left.push_back(std::move(input));
    }
    inputs = std::move(left);
}

}  // namespace orvanta_app
