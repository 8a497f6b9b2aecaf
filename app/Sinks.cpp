/*
 * Carries the results of solved inputs to each place the options name: standard output, the CSV,
 * the wide table, JSON lines, solution files, exported models and the run's record. OpenSinks
 * builds the list of sinks, and each sink overrides just the steps it needs: Begin for headers,
 * Model and Solved for one model or variant, Take for the results of one input, End for closing
 * and late errors. Tables grow block by block through LinesFile, while records, solutions and
 * exports go through WholeFile and take their place at Commit. Several sinks hold references to
 * the options and manifests, which must outlive them.
 */
#include "Sinks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <set>
#include <system_error>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "BuildVersions.h"
#include "CsvSchema.h"
#include "ModelFiles.h"
#include "StandardFormats.h"
#include "orvanta/OVLpText.h"
#include "NumberText.h"
#include "WholeFile.h"

namespace orvanta_app {
namespace {

constexpr char kProgram[] = "orvanta-solve";

// The text ends with a line end, so callers append it to an error text or hand it on as the
// problem without adding one.
std::string CannotWrite(const std::string& path, const std::error_code& error) {
    return std::string(kProgram) + ": cannot write " + path + ": " + error.message() + "\n";
}

// The solutions and status lines, unless standard output carries the CSV.
class ConsoleSink : public Sink {
public:
    void Take(const JobResult& result, Printed& printed) override { printed.out += result.out; }
};

// A file that grows by one block per input, so that a killed run keeps every block written whole.
class LinesFile {
public:
    // Opening has been tried by the time the file is handed in, so OpenSinks asks IsOpen, and
    // takes Problem when it is false, before a sink gets the object.
    LinesFile(const std::string& path, std::unique_ptr<orvanta_files::GrowingFile> file)
        : path_(path), file_(std::move(file)) {}
    bool IsOpen() const { return file_->IsOpen(); }
    std::string Problem() const { return CannotWrite(path_, file_->Error()); }
    void Write(const std::string& block) {
        // The first failure sticks: later blocks are dropped, so no block can follow a gap in the
        // file. An empty block, such as WideLine gives for an input without variants, counts as no
        // write at all.
        if (!failed_ && !block.empty()) failed_ = !file_->Write(block);
    }
    void End(Printed& printed) {
        // Close stands on the left of the || so that it runs even after a failed write; with the
        // operands swapped, a set failed_ would skip it. A failure in Write is kept silent until
        // this point, so it is reported once, here.
        failed_ = static_cast<bool>(file_->Close()) || failed_;
        if (!failed_) return;
        printed.err += CannotWrite(path_, file_->Error());
        // The larger code wins, so a worse exit code set by another sink is not lowered.
        printed.exitCode = std::max(printed.exitCode, kFailed);
    }

private:
    std::string path_;
    std::unique_ptr<orvanta_files::GrowingFile> file_;
    bool failed_ = false;
};

// The CSV's lines of one input, each with the manifest's fields of the input after its columns.
std::string CsvBlock(const JobResult& result, const Manifests& manifests) {
    std::string block;
    for (const VariantOutput& variant : result.variants) {
        std::string line = CsvLine(variant.record);
        // The manifest's fields go in before the last character, the line end: "a,b\n" with the
        // tail ",x" becomes "a,b,x\n". The tail brings its own leading comma, and CsvHeaderOf
        // extends the header in the same way, so both must change together.
        line.insert(line.size() - 1, manifests.CsvTail(variant.record.file));
        block += line;
    }
    return block;
}

class CsvToStdoutSink : public Sink {
public:
    explicit CsvToStdoutSink(const Manifests& manifests) : manifests_(manifests) {}
    void Begin(Printed& printed) override { printed.out += CsvHeaderOf(manifests_); }
    void Take(const JobResult& result, Printed& printed) override {
        printed.out += CsvBlock(result, manifests_);
    }

private:
    // Held by reference, as in the other table sinks, so the manifests given to OpenSinks have to
    // live as long as the sink.
    const Manifests& manifests_;
};

class CsvFileSink : public Sink {
public:
    CsvFileSink(LinesFile file, bool header, const Manifests& manifests)
        : file_(std::move(file)), header_(header), manifests_(manifests) {}
    void Begin(Printed&) override {
        // When a resumed run goes on behind an earlier header, header_ is false; a second header
        // would land among the records.
        if (header_) file_.Write(CsvHeaderOf(manifests_));
    }
    void Take(const JobResult& result, Printed&) override {
        file_.Write(CsvBlock(result, manifests_));
    }
    void End(Printed& printed) override { file_.End(printed); }

private:
    LinesFile file_;
    bool header_;
    const Manifests& manifests_;
};

// A record's fields as CSV text, one string per column.
struct ColumnTexts {
    // Filled by EachField through the same four calls that JsonLayout offers, but kept by column,
    // so that WideLine can pick columns in an order of its own.
    std::string text[orvanta_results::kColumnCount];
    bool empty[orvanta_results::kColumnCount] = {};
    void Text(std::size_t column, const std::string& value) {
        text[column] = orvanta_results::CsvField(value);
    }
    void Whole(std::size_t column, long long value) { text[column] = std::to_string(value); }
    void Real(std::size_t column, double value) {
        text[column] = orvanta_formats::ShortestText(value);
    }
    // The column's text stays an empty string, so it comes out as nothing between two commas.
    void Empty(std::size_t column) { empty[column] = true; }
};

// --wide: one line per input with its variants side by side, the columns of the Python module's
// series table, so that one reader takes both.
class WideSink : public Sink {
public:
    WideSink(LinesFile file, const Options& options, const Manifests& manifests)
        : file_(std::move(file)), continuous_(options.continuous), integer_(options.integer),
          manifests_(manifests) {}
    void Begin(Printed&) override { file_.Write(WideHeader(continuous_, integer_, manifests_)); }
    void Take(const JobResult& result, Printed&) override {
        // The same two flags and manifests shape the header in Begin, which keeps each line's
        // columns under their names.
        file_.Write(WideLine(result, continuous_, integer_, manifests_));
    }
    void End(Printed& printed) override { file_.End(printed); }

private:
    LinesFile file_;
    bool continuous_;
    bool integer_;
    const Manifests& manifests_;
};

// The run's record beside the CSV and the wide table, FILE.json: written whole before the first
// input and again, with how the run went, after the last; the same record beside each.
class RunRecordSink : public Sink {
public:
    // The clock starts when the sink is made, not in Begin, so the seconds include what the caller
    // does between OpenSinks and the first input. It is a steady clock, which a change of the
    // system's time does not disturb.
    RunRecordSink(std::vector<std::string> paths, const Options& options, RunFacts facts)
        : paths_(std::move(paths)), options_(options), facts_(std::move(facts)),
          start_(std::chrono::steady_clock::now()) {}
    void Begin(Printed& printed) override { Write(printed, nullptr); }
    // Counts each result taken, whatever the outcome of its variants.
    void Take(const JobResult&, Printed&) override { ++solved_; }
    void End(Printed& printed) override {
        RunEnd end;
        end.solved = solved_;
        end.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        Write(printed, &end);
    }

private:
    // A null end gives the record of a run still under way. Each call writes the full text again,
    // so the record from Begin stays in place until the one from End is committed over it.
    void Write(Printed& printed, const RunEnd* end) {
        const std::string json = RunRecordJson(options_, facts_, end);
        for (const std::string& path : paths_) {
            orvanta_files::WholeFile file(path);
            file.Write(json);
            if (const std::error_code error = file.Commit()) {
                // Each file's failure is said once.
                if (!failed_.insert(path).second) continue;
                printed.err += CannotWrite(path, error);
                printed.exitCode = std::max(printed.exitCode, kFailed);
            }
        }
    }

    std::vector<std::string> paths_;
    const Options& options_;
    RunFacts facts_;
    std::chrono::steady_clock::time_point start_;
    std::size_t solved_ = 0;
    // A path in here is still tried again in End; the set only keeps its message from appearing
    // twice.
    std::set<std::string> failed_;
};

class JsonLinesSink : public Sink {
public:
    explicit JsonLinesSink(LinesFile file) : file_(std::move(file)) {}
    void Take(const JobResult& result, Printed&) override {
        // The lines of all the input's variants are gathered and written as one block, so they
        // share a single Write.
        std::string block;
        for (const VariantOutput& variant : result.variants) block += JsonLine(variant.record);
        file_.Write(block);
    }
    void End(Printed& printed) override { file_.End(printed); }

private:
    LinesFile file_;
};

// DIR/NAME.float.sol and DIR/NAME.int.sol, each written whole.
class SolutionFilesSink : public Sink {
public:
    explicit SolutionFilesSink(std::string folder) : folder_(std::move(folder)) {}
    bool Solved(const VariantOutput& variant, std::string& err) const override {
        // A variant without a solution is no failure: nothing is written for it, and a file of
        // that name from an earlier run stays as it is.
        if (!variant.record.solved) return true;
        const std::string path =
            (std::filesystem::path(folder_) / (variant.name + "." + variant.word + ".sol"))
                .string();
        orvanta_files::WholeFile file(path);
        file.Write(variant.valuesText);
        const std::error_code error = file.Commit();
        if (!error) return true;
        err += CannotWrite(path, error);
        return false;
    }

private:
    std::string folder_;
};

// The library writes into the folder "output" but does not create it; the program does.
bool WriteModel(OVMathModel& model, int series, int experiment, std::string& message) {
    std::error_code error;
    // A folder that is there already is no error. The path is relative, so it lies in the working
    // directory.
    std::filesystem::create_directories("output", error);
    if (error) {
        message += std::string(kProgram) +
                   ": cannot create the folder \"output\": " + error.message() + "\n";
        return false;
    }
    OVLpTextResult result;
    // The library reports success as exactly 1; any other value is a failure, with the reason in
    // the result's message.
    if (OVWriteLpText(model, series, experiment, nullptr, result) == 1) return true;
    message += std::string(kProgram) + ": " + result.m_sMessage + "\n";
    return false;
}

// The model in a standard format, written whole: a failure leaves an older file as it was. A
// name ending in ".gz" is written compressed, as the readers take it.
bool ExportTo(const std::string& path, orvanta_formats::StandardFormat format, OVMathModel& model,
              bool integer, std::string& message) {
    orvanta_files::WholeFile file(path);
    const orvanta_formats::TextSink toFile = [&file](const char* data, std::size_t size) {
        return file.Write(data, size);
    };
    // The model is not written out at all when the file did not open; written is then false, and
    // the error comes from Commit below.
    const bool written =
        file.IsOpen() && orvanta_formats::WriteStandard(path, format, model, integer, toFile);
    // Unless the file's own error says why, a compression that failed leaves the file out.
    if (!written && file.IsOpen() && !file.Error()) {
        // Reached only when the file itself has no error to show. Returning before Commit is what
        // keeps the incomplete model from replacing an older file.
        message += std::string(kProgram) + ": cannot write " + path + ": the compression failed\n";
        return false;
    }
    const std::error_code error = file.Commit();
    if (!error) return true;
    message += std::string(kProgram) + ": cannot write " + path + ": " + error.message() + "\n";
    return false;
}

// --write: the model as the library's LP text file output/WSN_SS_EEE.LP.
class LpTextSink : public Sink {
public:
    LpTextSink(int series, int experiment) : series_(series), experiment_(experiment) {}
    bool Model(OVMathModel& model, std::string& err) const override {
        return WriteModel(model, series_, experiment_, err);
    }

private:
    int series_;
    int experiment_;
};

// --export-mps, --export-lp: the model in a standard format.
class ExportSink : public Sink {
public:
    ExportSink(std::string path, orvanta_formats::StandardFormat format, bool integer)
        : path_(std::move(path)), format_(format), integer_(integer) {}
    bool Model(OVMathModel& model, std::string& err) const override {
        return ExportTo(path_, format_, model, integer_, err);
    }

private:
    std::string path_;
    orvanta_formats::StandardFormat format_;
    bool integer_;
};

// A JSON string: quotes, backslashes and control characters escaped, other bytes as they are.
std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            // The escape takes six characters and the closing NUL, seven of the eight bytes.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

struct JsonLayout {
    std::string line;
    void Put(std::size_t column, const std::string& value) {
        // Column 0 opens the object, so it has to come first; each later column brings its own
        // comma. The closing brace is left to JsonLine.
        line += (column == 0 ? "{" : ",") + JsonString(orvanta_results::kColumnNames[column]) +
                ":" + value;
    }
    void Text(std::size_t column, const std::string& text) { Put(column, JsonString(text)); }
    void Whole(std::size_t column, long long value) { Put(column, std::to_string(value)); }
    void Real(std::size_t column, double value) {
        Put(column, orvanta_formats::ShortestText(value));
    }
    // JSON names the missing value, where the CSV text of ColumnTexts leaves the field blank.
    void Empty(std::size_t column) { Put(column, "null"); }
};

// With an earlier CSV the file goes on after the bytes that ReadEarlierCsv decided to keep, which
// drops a line cut by a kill; with null it is opened without anything to keep.
std::unique_ptr<orvanta_files::GrowingFile> Grown(const std::string& path,
                                                  const EarlierCsv* earlier) {
    return earlier != nullptr ? std::make_unique<orvanta_files::GrowingFile>(path, earlier->keep)
                              : std::make_unique<orvanta_files::GrowingFile>(path);
}

}  // namespace

namespace {

// A word as a POSIX shell reads it back: as it is when it holds only safe characters.
std::string ShellWord(const std::string& word) {
    const char* safe = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+@%";
    // An empty word must not take this way out: unquoted it would vanish from the command, so it
    // becomes '' below.
    if (!word.empty() && word.find_first_not_of(safe) == std::string::npos) return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string HostName() {
#ifdef _WIN32
    char name[256] = {};
    DWORD size = sizeof name;
    // On success the call has set size to the name's length without its NUL.
    if (GetComputerNameA(name, &size) != 0) return std::string(name, size);
    return std::string();
#else
    char name[256] = {};
    // One byte less than the array is offered, so the last one stays zero and even a name cut to
    // fit is terminated. A failure gives an empty name, which the record then shows as "".
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
#endif
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    // The Windows function takes its arguments in the opposite order to gmtime_r.
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions: month 0 prints as 01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// A JSON number, or null for a limit not set.
std::string JsonLimit(double value) {
    return value > 0 ? orvanta_formats::ShortestText(value) : std::string("null");
}

}  // namespace

RunFacts FactsOfRun(int argc, const char* const* argv, std::size_t count) {
    RunFacts facts;
    for (int k = 0; k < argc; ++k) facts.command += (k == 0 ? "" : " ") + ShellWord(argv[k]);
    facts.date = UtcNow();
    facts.host = HostName();
    facts.models = count;
    return facts;
}

std::string RunRecordJson(const Options& options, const RunFacts& facts, const RunEnd* end) {
    std::string variants;
    if (options.continuous) variants += "\"float\"";
    if (options.integer) variants += std::string(variants.empty() ? "" : ", ") + "\"int\"";
    std::string json = "{\n";
    const auto put = [&json](const char* key, const std::string& value) {
        // The text starts as "{\n", two characters, so a size above 2 means that a key is already
        // there and a comma is due. The last value gets no comma, and the closing brace is added
        // at the return.
        json += std::string(json.size() > 2 ? ",\n" : "") + "  " + JsonString(key) + ": " + value;
    };
    put("command", JsonString(facts.command));
    put("date", JsonString(facts.date));
    put("host", JsonString(facts.host));
    // The standard library may give 0 here when it cannot tell the number.
    put("cores", std::to_string(std::thread::hardware_concurrency()));
    put("program", JsonString(kProgram));
    put("orvanta", JsonString(kVersion));
    put("clp", JsonString(orvanta_results::kClpVersion));
    put("cbc", JsonString(orvanta_results::kCbcVersion));
    put("variants", "[" + variants + "]");
    put("jobs", std::to_string(options.jobs));
    put("threads", std::to_string(options.threads));
    put("time_limit", JsonLimit(options.timeLimit));
    put("node_limit", options.nodeLimit > 0 ? std::to_string(options.nodeLimit) : "null");
    put("gap_limit", JsonLimit(options.gap));
    if (!options.csv.empty()) put("results", JsonString(options.csv));
    if (!options.wide.empty()) put("wide", JsonString(options.wide));
    put("models", std::to_string(facts.models));
    // These two keys appear only in the record written by End, so a record without them belongs to
    // a run that has not finished or was stopped before it could.
    if (end != nullptr) {
        put("solved", std::to_string(end->solved));
        put("seconds", orvanta_formats::FixedText(end->seconds, 3));
    }
    return json + "\n}\n";
}

// HeaderWith in Resume.cpp builds the same line from the tail given to it. The two must agree byte
// for byte, or ReadEarlierCsv refuses the file on --resume.
std::string CsvHeaderOf(const Manifests& manifests) {
    const std::string header = orvanta_results::CsvHeader();
    return header.substr(0, header.size() - 1) + manifests.HeaderTail() + "\n";
}

// The order here is matched by hand in WideLine: name, file, the manifests' columns, then those of
// WideColumns. A column added to one needs its place in the other.
std::string WideHeader(bool continuous, bool integer, const Manifests& manifests) {
    std::string header = "name,file";
    for (const std::string& name : manifests.Columns()) header += "," + name;
    for (const std::string& name : orvanta_results::WideColumns(continuous, integer))
        header += "," + name;
    return header + "\n";
}

std::string WideLine(const JobResult& result, bool continuous, bool integer,
                     const Manifests& manifests) {
    using namespace orvanta_results;
    // These point into result.variants, which does not change while the line is built. Either may
    // stay null, when that variant was not asked for or was not solved.
    const orvanta_results::SolveRecord* lp = nullptr;
    const orvanta_results::SolveRecord* ip = nullptr;
    for (const VariantOutput& variant : result.variants)
        (variant.record.integer ? ip : lp) = &variant.record;
    const orvanta_results::SolveRecord* any = lp != nullptr ? lp : ip;
    // An input without variants gives no line, not even a blank one, since LinesFile::Write skips
    // an empty block.
    if (any == nullptr) return std::string();
    ColumnTexts lpText;
    ColumnTexts ipText;
    if (lp != nullptr) EachField(*lp, lpText);
    if (ip != nullptr) EachField(*ip, ipText);
    // Columns that the variants share, such as the sizes and settings, are taken from the
    // continuous record when there is one, else from the integer one.
    const ColumnTexts& anyText = lp != nullptr ? lpText : ipText;
    std::string line =
        any->hasFile ? CsvField(std::filesystem::path(any->file).filename().string()) : "";
    line += "," + anyText.text[kFile] + manifests.CsvTail(any->file);
    for (const Column c : {kRows, kColumns, kOnes}) line += "," + anyText.text[c];
    // A variant not solved (a stop) leaves its fields empty.
    const auto put = [&line](const ColumnTexts* texts, const std::vector<Column>& columns) {
        // With null texts each column still gets its comma, so four missing fields give ",,,," and
        // the fields behind them keep their places.
        for (const Column c : columns) line += "," + (texts != nullptr ? texts->text[c] : "");
    };
    if (continuous) put(lp != nullptr ? &lpText : nullptr, {kObjective, kStatus, kSeconds, kNodes});
    if (integer)
        put(ip != nullptr ? &ipText : nullptr,
            {kObjective, kStatus, kBound, kGap, kSeconds, kNodes});
    if (continuous && integer) {
        // As papers report it: how far the integer optimum lies below the LP bound.
        const bool known = lp != nullptr && ip != nullptr && lp->solved && ip->solved &&
                           lp->outcome == OVSolveOptimal && lp->objective > 0;
        // The solver's objective can be slightly off a whole number, so 9.9999999 counts as 10.
        // With an LP bound of 10.4 the gap is (10.4 - 10) / 10.4, about 0.0385. The test above
        // demands a positive bound, which also rules out a division by zero; when it fails the
        // field stays empty.
        const double ipObjective =
            ip != nullptr ? static_cast<double>(std::llround(ip->objective)) : 0;
        line += "," + (known ? orvanta_formats::ShortestText((lp->objective - ipObjective) /
                                                            lp->objective)
                             : std::string());
    }
    for (std::size_t c = kFirstSetting; c < kColumnCount; ++c) line += "," + anyText.text[c];
    return line + "\n";
}

std::string JsonLine(const orvanta_results::SolveRecord& record) {
    JsonLayout layout;
    orvanta_results::EachField(record, layout);
    return layout.line + "}\n";
}

// On false, problem holds the message, and the sinks made so far remain in the list with their
// files already opened. The options and any manifests given are kept by reference in some sinks,
// so they must outlive the list.
bool OpenSinks(const Options& options, const EarlierCsv* earlier,
               std::vector<std::unique_ptr<Sink>>& sinks, std::string& problem,
               const Manifests* manifests, const RunFacts* facts) {
    using orvanta_formats::StandardFormat;
    if (options.write)
        sinks.push_back(std::make_unique<LpTextSink>(options.series, options.experiment));
    if (!options.exportMps.empty())
        sinks.push_back(
            std::make_unique<ExportSink>(options.exportMps, StandardFormat::Mps, options.integer));
    if (!options.exportLp.empty())
        sinks.push_back(
            std::make_unique<ExportSink>(options.exportLp, StandardFormat::Lp, options.integer));
    // Static because sinks keep a reference to it after this function returns; a local object
    // would be gone by then.
    static const Manifests kNone;
    const Manifests& known = manifests != nullptr ? *manifests : kNone;
    if (options.csv != "-") sinks.push_back(std::make_unique<ConsoleSink>());
    if (options.csv == "-") sinks.push_back(std::make_unique<CsvToStdoutSink>(known));
    if (!options.csv.empty() && options.csv != "-") {
        LinesFile file(options.csv, Grown(options.csv, earlier));
        if (!file.IsOpen()) return problem = file.Problem(), false;
        // A keep of 0 means that the earlier file was missing or had its header cut, so the header
        // is written as for a new file.
        const bool header = earlier == nullptr || earlier->keep == 0;
        sinks.push_back(std::make_unique<CsvFileSink>(std::move(file), header, known));
    }
    if (!options.wide.empty()) {
        // The earlier run's byte count belongs to the CSV alone, so the wide table is opened
        // without it even on a resumed run.
        LinesFile file(options.wide, Grown(options.wide, nullptr));
        if (!file.IsOpen()) return problem = file.Problem(), false;
        sinks.push_back(std::make_unique<WideSink>(std::move(file), options, known));
    }
    // The record beside the CSV and the wide table; a descriptor or device has no folder for it.
    std::vector<std::string> records;
    // The suffix is added to the full name, so results.csv gets results.csv.json, and a CSV and a
    // wide table each get a record of their own.
    for (const std::string& table : {options.csv, options.wide})
        if (!table.empty() && table != "-" && !orvanta_files::ClassifyName(table).system)
            records.push_back(table + ".json");
    if (facts != nullptr && !records.empty())
        sinks.push_back(std::make_unique<RunRecordSink>(std::move(records), options, *facts));
    if (!options.jsonl.empty()) {
        LinesFile file(options.jsonl, Grown(options.jsonl, nullptr));
        if (!file.IsOpen()) return problem = file.Problem(), false;
        sinks.push_back(std::make_unique<JsonLinesSink>(std::move(file)));
    }
    if (!options.solutions.empty()) {
        std::error_code error;
        // Made once here, since SolutionFilesSink writes into the folder without creating it; a
        // folder that exists already is accepted.
        std::filesystem::create_directories(options.solutions, error);
        if (error) {
            problem = std::string(kProgram) + ": cannot create the folder \"" + options.solutions +
                      "\": " + error.message() + "\n";
            return false;
        }
        sinks.push_back(std::make_unique<SolutionFilesSink>(options.solutions));
    }
    return true;
}

}  // namespace orvanta_app
