#include "Resume.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "CsvSchema.h"
#include "Job.h"
#include "WholeFile.h"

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
    // Sorting by path makes the parts independent of the order of the arguments, so runs given the
    // same files in another order still divide them alike.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const Input& a, const Input& b) { return a.path < b.path; });
    // Part k ends where part k + 1 begins, so the parts neither overlap nor leave gaps. Ten inputs
    // in three parts have the edges 0, 3, 6 and 10, giving 3, 3 and 4 inputs. The shard counts
    // from 1, and shards must not be 0.
    const auto edge = [&inputs, shards](int k) {
        return static_cast<std::ptrdiff_t>(static_cast<unsigned long long>(inputs.size()) *
                                           static_cast<unsigned long long>(k) /
                                           static_cast<unsigned long long>(shards));
    };
    const std::ptrdiff_t begin = edge(shard - 1);
    const std::ptrdiff_t end = edge(shard);
    // The tail goes first, because erasing the front would shift the position that end stands for.
    inputs.erase(inputs.begin() + end, inputs.end());
    inputs.erase(inputs.begin(), inputs.begin() + begin);
}

bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields) {
    return orvanta_results::SplitCsvLine(line, fields);
}

namespace {

// One record of a CSV: its bytes with its line end, the line it begins on, its fields.
struct Record {
    std::string text;
    std::size_t line = 0;
    std::vector<std::string> fields;
};

// A last line without its line end that a kill while it was written can leave: one without a line
// end, or with its line ends only in the quoted name it begins with (a quote that is never closed
// over lines of fields is no such line).
bool IsCutLine(const std::string& tail) {
    if (tail.find('\n') == std::string::npos) return true;
    if (tail[0] != '"') return false;
    std::size_t close = 1;
    for (; close < tail.size(); ++close) {
        if (tail[close] != '"') continue;
        if (close + 1 < tail.size() && tail[close + 1] == '"') {
            ++close;
            continue;
        }
        break;
    }
    return tail.find(',') > close && tail.find('\n', close) == std::string::npos;
}

// The records after the header (which ends at start). cut: where a last record that a killed run
// left without its line end begins (the file's size when there is none). False, with badLine, at
// the first record that is not a line of this version's CSV; a record quoted over line ends is one.
bool ReadRecords(const std::string& text, std::size_t start, std::size_t columns,
                 std::vector<Record>& records, std::size_t& cut, std::size_t& badLine) {
    std::size_t line = 2;
    for (std::size_t begin = start; begin < text.size();) {
        bool quoted = false;
        std::size_t lineEnds = 0;
        std::size_t end = begin;
        for (; end < text.size(); ++end) {
            if (text[end] == '"') quoted = !quoted;
            if (text[end] != '\n') continue;
            if (!quoted) break;
            ++lineEnds;
        }
        if (end == text.size()) {
            if (!IsCutLine(text.substr(begin))) {
                badLine = line;
                return false;
            }
            cut = begin;
            return true;
        }
        Record record;
        record.text = text.substr(begin, end + 1 - begin);
        record.line = line;
        if (!SplitCsvLine(text.substr(begin, end - begin), record.fields) ||
            record.fields.size() != columns ||
            (record.fields[1] != "float" && record.fields[1] != "int") ||
            !orvanta_results::IsStatusWord(record.fields[kStatus].c_str())) {
            badLine = line;
            return false;
        }
        records.push_back(std::move(record));
        line += lineEnds + 1;
        begin = end + 1;
    }
    cut = text.size();
    return true;
}

// The header of a CSV with these extra columns, with its line end, and its number of columns.
std::string HeaderWith(const std::string& extraColumns, std::size_t& columns) {
    const std::string header = orvanta_results::CsvHeader();
    columns = kColumnCount + static_cast<std::size_t>(
                                 std::count(extraColumns.begin(), extraColumns.end(), ','));
    return header.substr(0, header.size() - 1) + extraColumns + "\n";
}

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

}  // namespace

bool ReadEarlierCsv(const std::string& path, const std::string& settings, EarlierCsv& earlier,
                    std::string& problem, const std::string& extraColumns) {
    std::vector<std::string> ours;
    SplitCsvLine(settings, ours);
    earlier = EarlierCsv();
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return true;
    if (!fs::is_regular_file(status) || orvanta_files::ClassifyName(path).system) {
        problem = "--resume goes on with a regular file: '" + path + "' is not one";
        return false;
    }
    std::string text;
    if (!ReadText(path, text)) {
        problem = "--resume cannot read '" + path + "'";
        return false;
    }
    std::size_t columns = 0;
    const std::string header = HeaderWith(extraColumns, columns);
    // A header that a killed run cut is written again; another first line is another file.
    if (text.compare(0, header.size(), header) != 0) {
        if (text.size() < header.size() && header.compare(0, text.size(), text) == 0) return true;
        // The same columns but for the manifests' beside the inputs: said as such.
        std::size_t plainColumns = 0;
        const std::string plain = HeaderWith(std::string(), plainColumns);
        const bool sameButManifest = !extraColumns.empty() &&
                                     text.compare(0, plain.size(), plain) == 0;
        const std::size_t plainEnd = plain.size() - 1;
        const bool onlyManifest = extraColumns.empty() && text.size() > plainEnd &&
                                  text.compare(0, plainEnd, plain, 0, plainEnd) == 0 &&
                                  text[plainEnd] == ',';
        problem = "--resume: '" + path + "' does not begin with the CSV header of this version (" +
                  header.substr(0, header.size() - 1) + ")" +
                  (sameButManifest ? ": it was written without the parameters of the manifests "
                                     "beside the inputs"
                   : onlyManifest ? ": it was written with the parameters of manifests that "
                                    "are not beside these inputs"
                                  : "");
        return false;
    }
    std::vector<Record> records;
    std::size_t cut = 0;
    std::size_t badLine = 0;
    if (!ReadRecords(text, header.size(), columns, records, cut, badLine)) {
        problem = "--resume: line " + std::to_string(badLine) + " of '" + path +
                  "' is not a line of this version's CSV; the file is left as it was";
        return false;
    }
    std::map<std::pair<std::string, std::string>, std::size_t> lineOf;
    for (const Record& record : records) {
        const std::vector<std::string>& fields = record.fields;
        // The settings are the CSV's own last columns, before any manifest's.
        const auto theirs = fields.begin() + static_cast<std::ptrdiff_t>(kFirstSetting);
        const auto theirsEnd = fields.begin() + static_cast<std::ptrdiff_t>(kColumnCount);
        if (!std::equal(ours.begin(), ours.end(), theirs, theirsEnd)) {
            problem = "--resume: line " + std::to_string(record.line) + " of '" + path +
                      "' was solved with other settings (" + SettingNames() + ": " +
                      Joined(theirs, theirsEnd) + "; this run: " +
                      Joined(ours.begin(), ours.end()) + ")";
            return false;
        }
        // A variant that a stop interrupted is solved again; its line goes once that is done.
        if (fields[kStatus] == orvanta_results::StatusWord(OVSolveStopped)) continue;
        const auto [at, fresh] = lineOf.emplace(std::make_pair(fields[0], fields[1]), record.line);
        if (!fresh) {
            problem = "--resume: line " + std::to_string(record.line) + " of '" + path +
                      "' repeats the file and variant of line " + std::to_string(at->second) +
                      "; the file is left as it was";
            return false;
        }
        earlier.done.insert(at->first);
    }
    earlier.keep = cut;
    return true;
}

bool PutInRunOrder(const Options& options, const std::vector<Input>& inputs,
                   std::string& problem, const std::string& extraColumns) {
    if (options.csv.empty() || options.csv == "-") return true;
    std::string text;
    std::size_t columns = 0;
    const std::string header = HeaderWith(extraColumns, columns);
    if (!ReadText(options.csv, text) || text.compare(0, header.size(), header) != 0) return true;
    std::vector<Record> records;
    std::size_t cut = 0;
    std::size_t badLine = 0;
    // A file that a failed write left cut is left as it is for the next run to go on with.
    if (!ReadRecords(text, header.size(), columns, records, cut, badLine) || cut != text.size())
        return true;
    std::map<std::string, long long> place;
    for (const Input& input : inputs)
        place.emplace(input.path, static_cast<long long>(place.size()));
    // A stop's line goes once its variant has a line of its own; of several, the last is kept.
    std::set<std::pair<std::string, std::string>> solved;
    std::map<std::pair<std::string, std::string>, std::size_t> lastStopped;
    const std::string stopped = orvanta_results::StatusWord(OVSolveStopped);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto pair = std::make_pair(records[k].fields[0], records[k].fields[1]);
        if (records[k].fields[kStatus] == stopped)
            lastStopped[pair] = k;
        else
            solved.insert(pair);
    }
    // Each input's lines in input order, the continuous one first; a line of another file stays
    // behind the line it follows.
    std::vector<std::pair<long long, const Record*>> ordered;
    long long key = -1;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Record& record = records[k];
        const auto pair = std::make_pair(record.fields[0], record.fields[1]);
        if (record.fields[kStatus] == stopped &&
            (solved.count(pair) != 0 || lastStopped[pair] != k))
            continue;
        if (const auto at = place.find(record.fields[0]); at != place.end())
            key = 2 * at->second + (record.fields[1] == "int" ? 1 : 0);
        ordered.emplace_back(key, &record);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string result = header;
    for (const auto& entry : ordered) result += entry.second->text;
    if (result == text) return true;
    // Written whole beside the file that a link leads to, so that a kill keeps one or the other.
    std::error_code error;
    const fs::path target = fs::canonical(options.csv, error);
    const std::string name = error ? options.csv : target.string();
    const fs::perms mode = fs::status(name, error).permissions();
    orvanta_files::WholeFile file(name);
    file.Write(result);
    if (const std::error_code failed = file.Commit()) {
        problem = "cannot write " + options.csv + ": " + failed.message();
        return false;
    }
    // The file keeps the permissions it had.
    if (mode != fs::perms::unknown) fs::permissions(name, mode, error);
    return true;
}

void SkipDone(const Options& options, const EarlierCsv& earlier, std::vector<Input>& inputs) {
    std::vector<Input> left;
    for (Input& input : inputs) {
        // The path must match the CSV text exactly: "a.LP" and "./a.LP" are different inputs here.
        input.continuousDone = earlier.done.count({input.path, "float"}) != 0;
        input.integerDone = earlier.done.count({input.path, "int"}) != 0;
        // Only variants asked for keep an input open; one with a single variant left stays, and
        // its flags tell RunJob which to skip.
        const bool open = (options.continuous && !input.continuousDone) ||
                          (options.integer && !input.integerDone);
        if (open) left.push_back(std::move(input));
    }
    inputs = std::move(left);
}

}  // namespace orvanta_app
