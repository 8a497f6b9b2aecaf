/*
 * Finds, for each input named like a model of a series, its line in the manifest beside it, and
 * keeps the fields that the result lines lack. The constructor does all the reading; later calls
 * answer from columns_ and fields_ alone. Both go through the same IsResultColumn test in the
 * order of ManifestColumns, which is what lines a field up with its column.
 */
#include "Manifests.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "CsvSchema.h"
#include "SensorSeries.h"

namespace orvanta_app {
namespace {

namespace fs = std::filesystem;

// The lines of the manifest at path by model name; empty when it is missing or of another form.
std::map<std::string, std::vector<std::string>> ReadManifest(const fs::path& path,
                                                             std::size_t columns) {
    std::map<std::string, std::vector<std::string>> lines;
    // Only a file: a pipe or device of that name is no manifest to wait for.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    const std::string header = orvanta_generate::kManifestHeader;
    // getline drops the line end, which the expected header includes, so it is put back to
    // compare.
    if (!std::getline(in, line) || line + "\n" != header) return lines;
    std::vector<std::string> fields;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line that does not fit is passed over and reading goes on; the constructor relies on
        // each kept line having exactly this many fields.
        if (!orvanta_results::SplitCsvLine(line, fields) || fields.size() != columns) continue;
        // If a name occurs twice, the later line wins.
        lines[fields[0]] = fields;
    }
    return lines;
}

bool IsResultColumn(const std::string& name) {
    return std::find(std::begin(orvanta_results::kColumnNames),
                     std::end(orvanta_results::kColumnNames), name) !=
           std::end(orvanta_results::kColumnNames);
}

}  // namespace

Manifests::Manifests(const std::vector<Input>& inputs) {
    const std::vector<std::string> all = orvanta_generate::ManifestColumns();
    // Each manifest is read once however many inputs share its folder and series; a missing one is
    // remembered as an empty map.
    std::map<fs::path, std::map<std::string, std::vector<std::string>>> read;
    for (const Input& input : inputs) {
        const fs::path path(input.path);
        const std::string name = path.filename().string();
        int series = 0;
        int experiment = 0;
        if (!orvanta_generate::ParseModelFileName(name, series, experiment)) continue;
        const fs::path manifest =
            path.parent_path() / orvanta_generate::ManifestFileName(series);
        auto at = read.find(manifest);
        if (at == read.end()) at = read.emplace(manifest, ReadManifest(manifest, all.size())).first;
        const auto line = at->second.find(name);
        if (line == at->second.end()) continue;
        // The entry is created only once a line is found, so an empty fields_ means that no input
        // had one.
        std::vector<std::string>& kept = fields_[input.path];
        for (std::size_t c = 0; c < all.size(); ++c)
            if (!IsResultColumn(all[c])) kept.push_back(line->second[c]);
    }
    // Leaving columns_ empty makes Empty() true and both tails "".
    if (fields_.empty()) return;
    for (const std::string& name : all)
        if (!IsResultColumn(name)) columns_.push_back(name);
}

std::vector<std::string> Manifests::FieldsOf(const std::string& path) const {
    const auto at = fields_.find(path);
    return at != fields_.end() ? at->second : std::vector<std::string>(columns_.size());
}

std::string Manifests::HeaderTail() const {
    std::string tail;
    for (const std::string& name : columns_) tail += "," + name;
    return tail;
}

// An input without a manifest line still fills its columns: with three of them the tail is ",,,".
std::string Manifests::CsvTail(const std::string& path) const {
    std::string tail;
    for (const std::string& field : FieldsOf(path)) tail += "," + orvanta_results::CsvField(field);
    return tail;
}

}  // namespace orvanta_app
