#include "Job.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "ModelFiles.h"
#include "NumberText.h"
#include "StandardFormats.h"
#include "WholeFile.h"
#include "orvanta/OVLpText.h"
#include "orvanta/Orvanta.h"

namespace orvanta_app {

const char kCsvHeader[] =
    "file,variant,rows,columns,ones,objective,status,bound,gap,seconds,nodes,threads,time_limit,"
    "node_limit,gap_limit,version\n";

namespace {

namespace fs = std::filesystem;
using orvanta_formats::ShortestText;

constexpr char kProgram[] = "orvanta-solve";

bool ReadModel(const std::string& path, OVMathModel& model, std::string& message) {
    std::string problem;
    if (orvanta_formats::ReadModelFile(path, model, problem)) return true;
    message += path + problem + "\n";
    return false;
}

// The library writes into the folder "output" but does not create it; the program does.
bool WriteModel(OVMathModel& model, int series, int experiment, std::string& message) {
    std::error_code error;
    fs::create_directories("output", error);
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

bool Export(OVMathModel& model, const Options& options, std::string& message) {
    using orvanta_formats::StandardFormat;
    if (!options.exportMps.empty() &&
        !ExportTo(options.exportMps, StandardFormat::Mps, model, options.integer, message))
        return false;
    return options.exportLp.empty() ||
           ExportTo(options.exportLp, StandardFormat::Lp, model, options.integer, message);
}

int CountOnes(OVMathModel& model) {
    int ones = 0;
    for (int i = 0; i < model.GetNbOfRows(); ++i)
        for (int j = 0; j < model.GetNbOfColumns(); ++j) ones += model.GetMatrixValue(i, j) == 1;
    return ones;
}

// Told by the library during a solve: prints progress and passes a stop on.
struct ProgressWatch {
    const JobContext* context;
    std::string label;
    bool integer;
    // The most nodes told so far: searches that run side by side each tell their own count, and
    // the line shows the largest, so that it never goes back.
    long long nodes = 0;
};

int OnProgress(const OVSolveProgress* progress, void* hostData) {
    ProgressWatch& watch = *static_cast<ProgressWatch*>(hostData);
    watch.nodes = std::max(watch.nodes, progress->m_nNodes);
    if (watch.context->progress) {
        std::string line = watch.label + orvanta_formats::FixedText(progress->m_dSeconds, 1) + " s";
        line += progress->m_nHasSolution != 0 ? ", best " + ShortestText(progress->m_dObjective)
                                              : std::string(", no solution yet");
        if (std::isfinite(progress->m_dBound))
            line += ", bound " + ShortestText(progress->m_dBound);
        if (progress->m_nHasSolution != 0 && std::isfinite(progress->m_dBound)) {
            const double gap = (progress->m_dBound - progress->m_dObjective) /
                               std::max(1.0, std::fabs(progress->m_dObjective));
            line += ", gap " + orvanta_formats::FixedText(100.0 * gap, 2) + "%";
        }
        if (watch.integer) line += ", " + std::to_string(watch.nodes) + " nodes";
        watch.context->progress(line + "\n", progress->m_dSeconds);
    }
    return watch.context->stop->load() != 0 ? 1 : 0;
}

// What the CSV and the status line say of a solve: the library's report, or, from a library that
// leaves the report unfilled, what the vector shows.
struct Ending {
    OVSolveOutcome outcome;
    bool hasSolution;
    double bound;
    double gap;
    double seconds;
    long long nodes;  // -1: not told
};

Ending EndingOf(const OVSolveReport& report, bool hasSolution, double objective, bool proven,
                double measured) {
    if (report.m_eOutcome != OVSolveNotRun)
        return {report.m_eOutcome, hasSolution,       report.m_dBound,
                report.m_dGap,     report.m_dSeconds, report.m_nNodes};
    if (hasSolution && proven) return {OVSolveOptimal, true, objective, 0.0, measured, -1};
    return {OVSolveFailed, hasSolution, HUGE_VAL, HUGE_VAL, measured, -1};
}

std::string NumberOrEmpty(double value) { return std::isfinite(value) ? ShortestText(value) : ""; }

std::string CsvLine(const std::string& file, const char* variant, const std::string& sizes,
                    const std::string& objective, const Ending& ending,
                    const std::string& settings) {
    return CsvField(file) + "," + variant + "," + sizes + "," + objective + "," +
           StatusWord(ending.outcome) + "," + NumberOrEmpty(ending.bound) + "," +
           NumberOrEmpty(ending.gap) + "," + ShortestText(ending.seconds) + "," +
           (ending.nodes >= 0 ? std::to_string(ending.nodes) : std::string()) + "," + settings +
           "\n";
}

template <typename Solution>
bool WriteSolutionFile(const Options& options, const std::string& name, const char* variant,
                       const Solution& solution, std::string& message) {
    if (options.solutions.empty()) return true;
    const fs::path path = fs::path(options.solutions) / (name + "." + variant + ".sol");
    std::string text;
    for (int j = 0; j < solution.m_nNbOfValues; ++j) {
        text += std::to_string(j);
        text += ' ';
        if constexpr (std::is_same_v<Solution, OVFloatSolution>)
            text += ShortestText(solution.m_pValues[j]);
        else
            text += std::to_string(solution.m_pValues[j]);
        text += '\n';
    }
    orvanta_files::WholeFile file(path.string());
    file.Write(text);
    const std::error_code error = file.Commit();
    if (!error) return true;
    message += std::string(kProgram) + ": cannot write " + path.string() + ": " + error.message() +
               "\n";
    return false;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::string SolutionText(const OVFloatSolution& solution) {
    std::string text = "Values:";
    for (int j = 0; j < solution.m_nNbOfValues; ++j)
        text += " " + ShortestText(solution.m_pValues[j]);
    return text + "\n\nObjective: " + ShortestText(solution.m_dObjective) + "\n";
}

std::string SolutionText(const OVIntSolution& solution) {
    std::string text = "Values:";
    for (int j = 0; j < solution.m_nNbOfValues; ++j)
        text += " " + std::to_string(solution.m_pValues[j]);
    return text + "\n\nObjective: " + std::to_string(solution.m_nObjective) + "\n";
}

std::string StatusLine(const OVIntSolution& solution, const OVSolveReport& report) {
    std::string line = "Integer status: " + std::to_string(solution.m_nStatus) + " (";
    if (solution.m_nStatus == 1) return line + "proven optimal)\n";
    const char* why = nullptr;
    switch (report.m_eOutcome) {
        case OVSolveGapReached: why = "stopped: gap reached"; break;
        case OVSolveTimeLimit: why = "stopped: time limit"; break;
        case OVSolveNodeLimit: why = "stopped: node limit"; break;
        case OVSolveStopped: why = "interrupted"; break;
        default: break;
    }
    if (why == nullptr)
        return line + (solution.m_nStatus == 2 ? "not proven optimal)\n" : "no integer solve)\n");
    line += why;
    if (std::isfinite(report.m_dGap))
        line += ", gap " + orvanta_formats::FixedText(100.0 * report.m_dGap, 2) + "%";
    else
        line += ", no bound";
    return line + ")\n";
}

const char* StatusWord(OVSolveOutcome outcome) {
    switch (outcome) {
        case OVSolveOptimal: return "optimal";
        case OVSolveGapReached: return "gap";
        case OVSolveTimeLimit: return "time_limit";
        case OVSolveNodeLimit: return "node_limit";
        case OVSolveStopped: return "interrupted";
        case OVSolveInfeasible: return "infeasible";
        case OVSolveUnbounded: return "unbounded";
        case OVSolveNotRun:
        case OVSolveFailed: break;
    }
    return "failed";
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string CsvSettings(const Options& options) {
    const auto setting = [](double value) { return value > 0.0 ? ShortestText(value) : ""; };
    const std::string nodeLimit = options.nodeLimit > 0 ? std::to_string(options.nodeLimit) : "";
    return std::to_string(options.threads) + "," + setting(options.timeLimit) + "," + nodeLimit +
           "," + setting(options.gap) + "," + CsvField(kVersion);
}

namespace {

// The solution vector of each variant and what only one of them prints.
template <typename Solution>
struct VariantTraits;

template <>
struct VariantTraits<OVFloatSolution> {
    static constexpr Variant kVariant = Variant::Continuous;
    static constexpr const char* kWord = "float";
    static constexpr const char* kLabel = "continuous: ";
    static bool Proven(const OVFloatSolution&) { return true; }
    static double Objective(const OVFloatSolution& solution) { return solution.m_dObjective; }
    static std::string Extra(OVFloatSolution& solution, const OVSolveReport&,
                             const Options& options) {
        if (!options.round) return {};
        OVIntSolution rounded;
        rounded.CreateByRoundFloatSolution(solution);
        return SolutionText(rounded);
    }
    static void Solve(Orvanta& solver, OVMathModel& model, OVFloatSolution& solution,
                      const OVSolveOptions& options, const OVSolveLimits&, OVSolveReport& report) {
        solver.CalcFloatSolution(model, solution, options, report);
    }
};

template <>
struct VariantTraits<OVIntSolution> {
    static constexpr Variant kVariant = Variant::Integer;
    static constexpr const char* kWord = "int";
    static constexpr const char* kLabel = "integer: ";
    static bool Proven(const OVIntSolution& solution) { return solution.m_nStatus == 1; }
    static double Objective(const OVIntSolution& solution) { return solution.m_nObjective; }
    static std::string Extra(OVIntSolution& solution, const OVSolveReport& report,
                             const Options&) {
        return StatusLine(solution, report);
    }
    static void Solve(Orvanta&, OVMathModel& model, OVIntSolution& solution,
                      const OVSolveOptions& options, const OVSolveLimits& limits,
                      OVSolveReport& report) {
        OVCalcIntSolution(model, solution, options, limits, report);
    }
};

// What every variant of one input shares.
struct InputRun {
    const JobContext& context;
    OVMathModel& model;
    const std::string& file;
    const std::string& name;
    const std::string& sizes;
    bool console;
    std::string label;
    Orvanta solver;
};

// Solves one variant into result: its solution text, its CSV line and solution file, or, when a
// stop leaves it without a solution, its place among the unsolved ones.
template <typename Solution>
void RunVariant(InputRun& run, JobResult& result, std::string& err) {
    using Traits = VariantTraits<Solution>;
    const Options& options = *run.context.options;
    ++result.variantsAsked;
    OVSolveReport report;
    if (run.context.stop->load() != 0) {
        result.unsolved.push_back(Traits::kVariant);
        if (Traits::kVariant == Variant::Integer && run.console)
            result.out += UnsolvedStatusLine(report);
        return;
    }
    ProgressWatch watch{&run.context, run.label + Traits::kLabel, Traits::kVariant == Variant::Integer};
    OVSolveOptions solve;
    solve.m_dTimeLimit = options.timeLimit;
    solve.m_dRelativeGap = options.gap;
    solve.m_nThreads = options.threads;
    solve.m_pProgress = OnProgress;
    solve.m_pHostData = &watch;
    Solution solution;
    const auto start = std::chrono::steady_clock::now();
    OVSolveLimits limits;
    limits.m_nNodeLimit = options.nodeLimit;
    Traits::Solve(run.solver, run.model, solution, solve, limits, report);
    // The solving members return 0 whatever happens; a failed solve leaves the vector as it was,
    // here empty, while a solve that worked gives it one value per column (at least one).
    const bool solved = solution.m_nNbOfValues == run.model.GetNbOfColumns();
    const Ending ending =
        EndingOf(report, solved, Traits::Objective(solution), Traits::Proven(solution), Since(start));
    // The report's objective is exact where the vector's int sum saturates.
    const double objective =
        report.m_nHasSolution != 0 ? report.m_dObjective : Traits::Objective(solution);
    result.csv += CsvLine(run.file, Traits::kWord, run.sizes,
                          solved ? ShortestText(objective) : std::string(), ending,
                          CsvSettings(options));
    if (!solved) {
        result.exitCode = std::max(result.exitCode, kFailed);
        const bool stopped = ending.outcome == OVSolveStopped || ending.outcome == OVSolveTimeLimit;
        if (!stopped) return;
        result.unsolved.push_back(Traits::kVariant);
        if (Traits::kVariant == Variant::Integer && run.console)
            result.out += UnsolvedStatusLine(report);
        return;
    }
    if (run.console) result.out += SolutionText(solution) + Traits::Extra(solution, report, options);
    if (!WriteSolutionFile(options, run.name, Traits::kWord, solution, err))
        result.exitCode = std::max(result.exitCode, kFailed);
}

}  // namespace

std::string UnsolvedStatusLine(const OVSolveReport& report) {
    switch (report.m_eOutcome) {
        case OVSolveTimeLimit: return "Integer status: 0 (stopped: time limit, no solution)\n";
        case OVSolveStopped: return "Integer status: 0 (interrupted, no solution)\n";
        default: return "Integer status: 0 (not run: interrupted)\n";
    }
}

JobResult RunJob(const Input* input, const JobContext& context, std::string& err) {
    const Options& options = *context.options;
    JobResult result;
    OVMathModel model;
    const std::string file = input == nullptr ? std::string() : input->path;
    if (input == nullptr) {
        model.SetTestData();
    } else if (!ReadModel(input->path, model, err)) {
        result.exitCode = kBadUsage;
        return result;
    }
    if (options.write && !WriteModel(model, options.series, options.experiment, err)) {
        result.exitCode = kFailed;
        return result;
    }
    if (!Export(model, options, err)) {
        result.exitCode = kFailed;
        return result;
    }
    const std::string name = input == nullptr
                                 ? LpTextFileName(options.series, options.experiment).substr(0, 10)
                                 : input->name;
    const std::string sizes = std::to_string(model.GetNbOfRows()) + "," +
                              std::to_string(model.GetNbOfColumns()) + "," +
                              std::to_string(CountOnes(model));
    InputRun run{context, model, file, name, sizes, options.csv != "-",
                 context.headers ? file + ": " : std::string(), Orvanta()};
    if (options.continuous && !(input != nullptr && input->continuousDone))
        RunVariant<OVFloatSolution>(run, result, err);
    if (options.integer && !(input != nullptr && input->integerDone))
        RunVariant<OVIntSolution>(run, result, err);
    if (result.NothingRun()) {
        // Nothing to print: the batch counts the input among those not solved.
        result.out.clear();
        return result;
    }
    if (context.headers && run.console) result.out.insert(0, "== " + file + "\n");
    return result;
}

}  // namespace orvanta_app
