#include "Sinks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "CsvSchema.h"
#include "ModelFiles.h"
#include "StandardFormats.h"
#include "orvanta/OVLpText.h"
#include "NumberText.h"
#include "WholeFile.h"

namespace orvanta_app {
namespace {

constexpr char kProgram[] = "orvanta-solve";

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
    LinesFile(const std::string& path, std::unique_ptr<orvanta_files::GrowingFile> file)
        : path_(path), file_(std::move(file)) {}
    bool IsOpen() const { return file_->IsOpen(); }
    std::string Problem() const { return CannotWrite(path_, file_->Error()); }
    void Write(const std::string& block) {
        if (!failed_ && !block.empty()) failed_ = !file_->Write(block);
    }
    void End(Printed& printed) {
        failed_ = static_cast<bool>(file_->Close()) || failed_;
        if (!failed_) return;
        printed.err += CannotWrite(path_, file_->Error());
        printed.exitCode = std::max(printed.exitCode, kFailed);
    }

private:
    std::string path_;
    std::unique_ptr<orvanta_files::GrowingFile> file_;
    bool failed_ = false;
};

std::string CsvBlock(const JobResult& result) {
    std::string block;
    for (const VariantOutput& variant : result.variants) block += CsvLine(variant.record);
    return block;
}

class CsvToStdoutSink : public Sink {
public:
    void Begin(Printed& printed) override { printed.out += orvanta_results::CsvHeader(); }
    void Take(const JobResult& result, Printed& printed) override {
        printed.out += CsvBlock(result);
    }
};

class CsvFileSink : public Sink {
public:
    CsvFileSink(LinesFile file, bool header) : file_(std::move(file)), header_(header) {}
    void Begin(Printed&) override {
        if (header_) file_.Write(orvanta_results::CsvHeader());
    }
    void Take(const JobResult& result, Printed&) override { file_.Write(CsvBlock(result)); }
    void End(Printed& printed) override { file_.End(printed); }

private:
    LinesFile file_;
    bool header_;
};

class JsonLinesSink : public Sink {
public:
    explicit JsonLinesSink(LinesFile file) : file_(std::move(file)) {}
    void Take(const JobResult& result, Printed&) override {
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
    std::filesystem::create_directories("output", error);
    if (error) {
        message += std::string(kProgram) +
                   ": cannot create the folder \"output\": " + error.message() + "\n";
        return false;
    }
    OVLpTextResult result;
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
    const bool written =
        file.IsOpen() && orvanta_formats::WriteStandard(path, format, model, integer, toFile);
    // Unless the file's own error says why, a compression that failed leaves the file out.
    if (!written && file.IsOpen() && !file.Error()) {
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
        line += (column == 0 ? "{" : ",") + JsonString(orvanta_results::kColumnNames[column]) +
                ":" + value;
    }
    void Text(std::size_t column, const std::string& text) { Put(column, JsonString(text)); }
    void Whole(std::size_t column, long long value) { Put(column, std::to_string(value)); }
    void Real(std::size_t column, double value) {
        Put(column, orvanta_formats::ShortestText(value));
    }
    void Empty(std::size_t column) { Put(column, "null"); }
};

std::unique_ptr<orvanta_files::GrowingFile> Grown(const std::string& path,
                                                  const EarlierCsv* earlier) {
    return earlier != nullptr ? std::make_unique<orvanta_files::GrowingFile>(path, earlier->keep)
                              : std::make_unique<orvanta_files::GrowingFile>(path);
}

}  // namespace

std::string JsonLine(const orvanta_results::SolveRecord& record) {
    JsonLayout layout;
    orvanta_results::EachField(record, layout);
    return layout.line + "}\n";
}

bool OpenSinks(const Options& options, const EarlierCsv* earlier,
               std::vector<std::unique_ptr<Sink>>& sinks, std::string& problem) {
    using orvanta_formats::StandardFormat;
    if (options.write)
        sinks.push_back(std::make_unique<LpTextSink>(options.series, options.experiment));
    if (!options.exportMps.empty())
        sinks.push_back(
            std::make_unique<ExportSink>(options.exportMps, StandardFormat::Mps, options.integer));
    if (!options.exportLp.empty())
        sinks.push_back(
            std::make_unique<ExportSink>(options.exportLp, StandardFormat::Lp, options.integer));
    if (options.csv != "-") sinks.push_back(std::make_unique<ConsoleSink>());
    if (options.csv == "-") sinks.push_back(std::make_unique<CsvToStdoutSink>());
    if (!options.csv.empty() && options.csv != "-") {
        LinesFile file(options.csv, Grown(options.csv, earlier));
        if (!file.IsOpen()) return problem = file.Problem(), false;
        const bool header = earlier == nullptr || earlier->keep == 0;
        sinks.push_back(std::make_unique<CsvFileSink>(std::move(file), header));
    }
    if (!options.jsonl.empty()) {
        LinesFile file(options.jsonl, Grown(options.jsonl, nullptr));
        if (!file.IsOpen()) return problem = file.Problem(), false;
        sinks.push_back(std::make_unique<JsonLinesSink>(std::move(file)));
    }
    if (!options.solutions.empty()) {
        std::error_code error;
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
