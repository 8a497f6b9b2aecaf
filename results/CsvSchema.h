// The CSV of orvanta-solve: its columns in their order, how a field is quoted and split, and which
// value of a solve's record goes into which column. The CSV writer, --resume and the Python
// module's Result.as_dict read the columns from here alone.
#ifndef ORVANTA_RESULTS_CSVSCHEMA_H
#define ORVANTA_RESULTS_CSVSCHEMA_H

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "Outcomes.h"
#include "SolveRecord.h"

namespace orvanta_results {

enum Column : std::size_t {
    kFile,
    kVariant,
    kRows,
    kColumns,
    kOnes,
    kObjective,
    kStatus,
    kBound,
    kGap,
    kSeconds,
    kNodes,
    kThreads,  // the first of the run's settings, the same on every line
    kTimeLimit,
    kNodeLimit,
    kGapLimit,
    kVersion,
    kColumnCount
};

inline constexpr const char* kColumnNames[kColumnCount] = {
    "file",  "variant", "rows",    "columns",    "ones",       "objective", "status",    "bound",
    "gap",   "seconds", "nodes",   "threads",    "time_limit", "node_limit", "gap_limit", "version"};

constexpr std::size_t kFirstSetting = kThreads;

// The header line, with its line end.
inline std::string CsvHeader() {
    std::string header;
    for (std::size_t c = 0; c < kColumnCount; ++c) header += (c == 0 ? "" : ",") + std::string(kColumnNames[c]);
    return header + "\n";
}

// A field as it is, or quoted when it holds a comma, a quote or a line end.
inline std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The fields of one CSV line (quoted fields unquoted). False for a line that is not one of this
// CSV's: a quote not closed, a quote inside a field or after its closing one, and outside a quoted
// field a line end or NUL.
inline bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields) {
    fields.assign(1, std::string());
    // A quote opens a field only at its start and closes it only before a comma or the end.
    bool quoted = false;
    bool closed = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (k + 1 < line.size() && line[k + 1] == '"') {
                fields.back() += '"';
                ++k;
            } else {
                quoted = false;
                closed = true;
            }
        } else if (c == ',') {
            fields.emplace_back();
            closed = false;
        } else if (closed || c == '\r' || c == '\n' || c == '\0') {
            return false;
        } else if (c == '"') {
            if (!fields.back().empty()) return false;
            quoted = true;
        } else {
            fields.back() += c;
        }
    }
    return !quoted;
}

// The wide table, one line per model with both variants side by side (orvanta-solve --wide and
// the Python module's solve_series): its columns after name, file and the model's parameters.
// Only the variants solved have columns; lp_ip_gap, (lp - ip) / lp, only with both.
inline std::vector<std::string> WideColumns(bool continuous, bool integer) {
    std::vector<std::string> columns;
    for (const Column c : {kRows, kColumns, kOnes}) columns.emplace_back(kColumnNames[c]);
    if (continuous)
        columns.insert(columns.end(), {"lp_objective", "lp_status", "lp_seconds", "lp_nodes"});
    if (integer)
        columns.insert(columns.end(), {"ip_objective", "ip_status", "ip_bound", "ip_gap",
                                       "ip_seconds", "ip_nodes"});
    if (continuous && integer) columns.emplace_back("lp_ip_gap");
    for (std::size_t c = kFirstSetting; c < kColumnCount; ++c)
        columns.emplace_back(kColumnNames[c]);
    return columns;
}

// Hands the record's value of every column, in order, to the host's layout, which has
//   Text(column, text), Whole(column, long long), Real(column, double), Empty(column)
// (an empty CSV field, None in Python): a value that does not exist (no solution, no bound) or a
// limit not set is Empty.
template <typename Layout>
void EachField(const SolveRecord& r, Layout& out) {
    const auto real = [&out](Column c, double value) {
        if (std::isfinite(value)) out.Real(c, value); else out.Empty(c);
    };
    const auto limit = [&out](Column c, double value) {
        if (value > 0) out.Real(c, value); else out.Empty(c);
    };
    if (r.hasFile) out.Text(kFile, r.file); else out.Empty(kFile);
    out.Text(kVariant, r.integer ? "int" : "float");
    out.Whole(kRows, r.rows);
    out.Whole(kColumns, r.columns);
    out.Whole(kOnes, r.ones);
    if (!r.solved) out.Empty(kObjective);
    else if (r.integer) out.Whole(kObjective, std::llround(r.objective));
    else out.Real(kObjective, r.objective);
    out.Text(kStatus, StatusWord(r.outcome));
    real(kBound, r.bound);
    real(kGap, r.gap);
    out.Real(kSeconds, r.seconds);
    if (r.nodes >= 0) out.Whole(kNodes, r.nodes); else out.Empty(kNodes);
    out.Whole(kThreads, r.threads);
    limit(kTimeLimit, r.timeLimit);
    if (r.nodeLimit > 0) out.Whole(kNodeLimit, r.nodeLimit); else out.Empty(kNodeLimit);
    limit(kGapLimit, r.gapLimit);
    out.Text(kVersion, r.version);
}

}  // namespace orvanta_results

#endif
