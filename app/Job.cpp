/*
 * Turns one input into its solution texts, CSV records and exit code. RunJob reads or builds the
 * model, offers it to the sinks, then runs the continuous variant before the integer one through
 * the RunVariant template, with VariantTraits supplying what differs between them. After a solve,
 * RecordOf joins the library's result with the run's settings into a SolveRecord, which goes to
 * the sinks and into the JobResult. The stop flag is read before a variant starts and again from
 * the progress callback while it solves. Console text and messages are gathered for the caller;
 * progress lines go out at once through the context.
 */
#include "Job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <type_traits>

#include "CsvSchema.h"
#include "ModelFiles.h"
#include "NumberText.h"
#include "Sinks.h"
#include "StandardFormats.h"
#include "orvanta/OVLpText.h"
#include "orvanta/OVSolveResult.h"

namespace orvanta_app {

namespace {

using orvanta_formats::ShortestText;
using orvanta_results::CsvField;
using orvanta_results::SolveRecord;

bool ReadModel(const std::string& path, OVMathModel& model, std::string& message) {
    std::string problem;
    if (orvanta_formats::ReadModelFile(path, model, problem)) return true;
    // No separator is added, so problem has to begin with whatever should stand between it and the
    // path.
    message += path + problem + "\n";
    return false;
}

// Visits every cell, so RunJob calls it once per input and both variants share the count through
// InputRun.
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
};

// hostData is the ProgressWatch that SolveOptionsOf registered; it lives in RunVariant's frame for
// the whole solve.
int OnProgress(const OVSolveProgress* progress, void* hostData) {
    ProgressWatch& watch = *static_cast<ProgressWatch*>(hostData);
    // The callback may be unset, and calling an empty std::function would throw; the stop flag
    // below is passed on either way.
    if (watch.context->progress) {
        std::string line = watch.label + orvanta_formats::FixedText(progress->m_dSeconds, 1) + " s";
        line += progress->m_nHasSolution != 0 ? ", best " + ShortestText(progress->m_dObjective)
                                              : std::string(", no solution yet");
        if (std::isfinite(progress->m_dBound))
            line += ", bound " + ShortestText(progress->m_dBound);
        // A gap needs both ends: an objective from a solution and a finite bound.
        if (progress->m_nHasSolution != 0 && std::isfinite(progress->m_dBound)) {
            // Bound 105 and objective 100 give 5 / 100 = 0.05, printed as 5 percent. The divisor
            // is at least 1, so an objective of 0 with bound 0.5 gives 0.5 instead of a division
            // by zero.
            const double gap = (progress->m_dBound - progress->m_dObjective) /
                               std::max(1.0, std::fabs(progress->m_dObjective));
            line += ", gap " + orvanta_formats::FixedText(100.0 * gap, 2) + "%";
        }
        if (watch.integer) line += ", " + std::to_string(progress->m_nNodes) + " nodes";
        watch.context->progress(line + "\n", progress->m_dSeconds);
    }
    // A nonzero return asks the solver to stop; the signal's number itself is not passed on.
    return watch.context->stop->load() != 0 ? 1 : 0;
}

// A record's fields as CSV text, in full precision.
struct CsvText {
    std::string line;
    void Put(std::size_t column, const std::string& text) {
        // Only column 0 goes without a leading comma, so fields must be put in ascending order
        // with none left out. An empty field still writes its comma: "a", empty, "3" gives "a,,3".
        line += (column == 0 ? "" : ",") + text;
    }
    void Text(std::size_t column, const std::string& text) { Put(column, CsvField(text)); }
    void Whole(std::size_t column, long long value) { Put(column, std::to_string(value)); }
    void Real(std::size_t column, double value) { Put(column, ShortestText(value)); }
    void Empty(std::size_t column) { Put(column, std::string()); }
};

// The lines of a solution file: "INDEX VALUE", in full precision.
template <typename Solution>
std::string ValuesText(const Solution& solution) {
    std::string text;
    for (int j = 0; j < solution.m_nNbOfValues; ++j) {
        text += std::to_string(j);
        text += ' ';
        // std::to_string would cut a double to six decimals, so the float vector takes
        // ShortestText; its integers need no such care.
        if constexpr (std::is_same_v<Solution, OVFloatSolution>)
            text += ShortestText(solution.m_pValues[j]);
        else
            text += std::to_string(solution.m_pValues[j]);
        text += '\n';
    }
    return text;
}

// The steady clock cannot jump when the system time is set, so the difference is never negative.
double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Values 0.5 and 1 with objective 1.5 give "Values: 0.5 1", an empty line and "Objective: 1.5".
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

// Status 1 is settled first, whatever the outcome says. Otherwise the outcome's reason is used if
// StopWhy has one, and the bare status if not. A gap of 0.0083 is printed as 0.83 percent; a gap
// that is not finite means there was no bound to measure against.
std::string StatusLine(const OVIntSolution& solution, const OVSolveReport& report) {
    std::string line = "Integer status: " + std::to_string(solution.m_nStatus) + " (";
    if (solution.m_nStatus == 1) return line + "proven optimal)\n";
    const char* why = orvanta_results::StopWhy(report.m_eOutcome);
    if (why == nullptr)
        return line + (solution.m_nStatus == 2 ? "not proven optimal)\n" : "no integer solve)\n");
    line += why;
    if (std::isfinite(report.m_dGap))
        line += ", gap " + orvanta_formats::FixedText(100.0 * report.m_dGap, 2) + "%";
    else
        line += ", no bound";
    return line + ")\n";
}

// EachField walks the record's fields and hands each to the CsvText method for its kind, so the
// column order is decided there and not here.
std::string CsvLine(const SolveRecord& record) {
    CsvText text;
    orvanta_results::EachField(record, text);
    return text.line + "\n";
}

// Both CsvSettings and RecordOf start from this record, so the settings written in a result line
// and those a resume compares with come from one place.
SolveRecord SettingsRecord(const Options& options) {
    SolveRecord record;
    record.threads = options.threads;
    record.timeLimit = options.timeLimit;
    record.nodeLimit = options.nodeLimit;
    record.gapLimit = options.gap;
    record.version = kVersion;
    return record;
}

std::string CsvSettings(const Options& options) {
    // Formats an otherwise blank record as a full line, so that the settings get exactly the text
    // they have in a real result line.
    const std::string line = CsvLine(SettingsRecord(options));
    // The settings are the last fields: what follows the comma before the first of them.
    std::vector<std::string> fields;
    // The line end is dropped first; it would otherwise become part of the last field, the
    // version.
    orvanta_results::SplitCsvLine(line.substr(0, line.size() - 1), fields);
    std::string settings;
    // Splitting takes the quotes off, so each field goes through CsvField again before it is
    // joined.
    for (std::size_t c = orvanta_results::kFirstSetting; c < fields.size(); ++c)
        settings += (c == orvanta_results::kFirstSetting ? "" : ",") + CsvField(fields[c]);
    return settings;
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
    // Continuous solutions carry no status to ask, so a filled vector counts as optimal when
    // RecordOf has to judge by the vector alone.
    static bool Proven(const OVFloatSolution&) { return true; }
    static double Objective(const OVFloatSolution& solution) { return solution.m_dObjective; }
    static std::string Extra(OVFloatSolution& solution, const OVSolveReport&,
                             const Options& options) {
        // With the round option the rounded vector follows as a second block, with its own values
        // and objective.
        if (!options.round) return {};
        OVIntSolution rounded;
        rounded.CreateByRoundFloatSolution(solution);
        return SolutionText(rounded);
    }
    // The limits go unused: the node limit applies to the integer variant only.
    static void Solve(OVMathModel& model, OVFloatSolution& solution,
                      const OVSolveOptions& options, const OVSolveLimits&, OVSolveResult& result) {
        OVSolveFloat(model, solution, options, result);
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
    static void Solve(OVMathModel& model, OVIntSolution& solution, const OVSolveOptions& options,
                      const OVSolveLimits& limits, OVSolveResult& result) {
        OVSolveInt(model, solution, options, limits, result);
    }
};

// What every variant of one input shares.
struct InputRun {
    // The references point at RunJob's locals and its context, so an InputRun must not outlive
    // that call.
    const JobContext& context;
    OVMathModel& model;
    const std::string& file;
    const std::string& name;
    long long ones;
    // False when the CSV itself goes to standard output, where solution texts would mix with its
    // lines.
    bool console;
    std::string label;
};

// The record of a solve: the library's result, or, from a result that a solve left unfilled,
// what the vector shows.
template <typename Solution>
SolveRecord RecordOf(const InputRun& run, const OVSolveResult& result, const Solution& solution,
                     double measured) {
    using Traits = VariantTraits<Solution>;
    // The order matters: settings and model facts first, then the library's result, then solved,
    // which is judged by the vector's length and so has to come after FillFrom.
    SolveRecord record = SettingsRecord(*run.context.options);
    record.hasFile = !run.file.empty();
    record.file = run.file;
    record.rows = run.model.GetNbOfRows();
    record.columns = run.model.GetNbOfColumns();
    record.ones = run.ones;
    orvanta_results::FillFrom(result, record);
    // The solving calls leave a failed solve's vector as it was, here empty, while a solve that
    // worked gives it one value per column (at least one).
    record.solved = solution.m_nNbOfValues == record.columns;
    // The report's objective is exact where the vector's int sum saturates.
    if (result.m_report.m_nHasSolution == 0) record.objective = Traits::Objective(solution);
    // The library filled in no result, so the outcome is derived from the vector. A float vector
    // with a value for each column becomes optimal, with bound equal to objective and gap 0; an
    // int vector needs status 1 for that, and anything else becomes failed with an infinite bound
    // and gap.
    if (record.outcome == OVSolveNotRun) {
        const bool proven = record.solved && Traits::Proven(solution);
        record.outcome = proven ? OVSolveOptimal : OVSolveFailed;
        record.bound = proven ? record.objective : HUGE_VAL;
        record.gap = proven ? 0.0 : HUGE_VAL;
        record.seconds = measured;
        // No node count is known here; -1 keeps it apart from a solve that took 0 nodes.
        record.nodes = -1;
    }
    return record;
}

// The result keeps a pointer to watch, which must therefore stay alive until the solve has
// returned.
OVSolveOptions SolveOptionsOf(const Options& options, ProgressWatch& watch) {
    OVSolveOptions solve;
    solve.m_dTimeLimit = options.timeLimit;
    solve.m_dRelativeGap = options.gap;
    solve.m_nThreads = options.threads;
    solve.m_pProgress = OnProgress;
    solve.m_pHostData = &watch;
    return solve;
}

// Solves one variant into result: its solution text, its CSV line and solution file, or, when a
// stop leaves it without a solution, its place among the unsolved ones.
template <typename Solution>
void RunVariant(InputRun& run, JobResult& result, std::string& err) {
    using Traits = VariantTraits<Solution>;
    const Options& options = *run.context.options;
    // Counted before the stop check, because NothingRun compares this number with the size of
    // unsolved.
    ++result.variantsAsked;
    OVSolveResult solved;
    // A stop that came earlier, perhaps during the continuous variant, keeps this one from
    // starting. No record is made, and the unfilled report yields the "not run" status line.
    if (run.context.stop->load() != 0) {
        result.unsolved.push_back(Traits::kVariant);
        if (Traits::kVariant == Variant::Integer && run.console)
            result.out += UnsolvedStatusLine(solved.m_report);
        return;
    }
    ProgressWatch watch{&run.context, run.label + Traits::kLabel,
                        Traits::kVariant == Variant::Integer};
    // Has to start empty: RecordOf recognizes a failed solve by a vector that was left without
    // values.
    Solution solution;
    const auto start = std::chrono::steady_clock::now();
    OVSolveLimits limits;
    limits.m_nNodeLimit = options.nodeLimit;
    Traits::Solve(run.model, solution, SolveOptionsOf(options, watch), limits, solved);
    const SolveRecord record = RecordOf(run, solved, solution, Since(start));
    if (!record.message.empty()) err += record.message + "\n";
    const VariantOutput output{record, run.name, Traits::kWord,
                               record.solved && !options.solutions.empty() ? ValuesText(solution)
                                                                           : std::string()};
    // Unsolved records are passed on too, and a sink that fails does not keep the output from the
    // others. std::max only ever raises the exit code.
    for (const auto& sink : *run.context.sinks)
        if (!sink->Solved(output, err)) result.exitCode = std::max(result.exitCode, kFailed);
    result.variants.push_back(output);
    // An ordinary failure ends here with its message and exit code. A stop or time limit without a
    // solution is also listed as unsolved, so that NothingRun can count it.
    if (!record.solved) {
        result.exitCode = std::max(result.exitCode, kFailed);
        if (record.outcome != OVSolveStopped && record.outcome != OVSolveTimeLimit) return;
        result.unsolved.push_back(Traits::kVariant);
        if (Traits::kVariant == Variant::Integer && run.console)
            result.out += UnsolvedStatusLine(solved.m_report);
        return;
    }
    // A stop that left a solution still prints it but makes the exit code 1; a time limit with a
    // solution does not change the exit code.
    if (record.outcome == OVSolveStopped) {
        result.interrupted.push_back(Traits::kVariant);
        result.exitCode = std::max(result.exitCode, kFailed);
    }
    if (run.console)
        result.out += SolutionText(solution) + Traits::Extra(solution, solved.m_report, options);
}

}  // namespace

std::string UnsolvedStatusLine(const OVSolveReport& report) {
    const OVSolveOutcome outcome = report.m_eOutcome;
    if (outcome == OVSolveTimeLimit || outcome == OVSolveStopped)
        return std::string("Integer status: 0 (") + orvanta_results::StopWhy(outcome) +
               ", no solution)\n";
    // A variant that never started has no outcome to explain it, so the wording for a stop is
    // asked for directly.
    return std::string("Integer status: 0 (not run: ") + orvanta_results::StopWhy(OVSolveStopped) +
           ")\n";
}

JobResult RunJob(const Input* input, const JobContext& context, std::string& err) {
    const Options& options = *context.options;
    JobResult result;
    OVMathModel model;
    const std::string file = input == nullptr ? std::string() : input->path;
    if (input == nullptr) {
        model.SetTestData();
    } else if (!ReadModel(input->path, model, err)) {
        // No variant has been asked for yet, so NothingRun stays false and the input counts as
        // failed, not as left out.
        result.exitCode = kBadUsage;
        return result;
    }
    // The sinks take the model before any solving, and the first that fails ends the job, so no
    // solve time is spent after a failed write.
    for (const auto& sink : *context.sinks)
        if (!sink->Model(model, err)) {
            result.exitCode = kFailed;
            return result;
        }
    // The test model has no path to take a name from: "WSN_05_007.LP" cut to 10 characters gives
    // "WSN_05_007".
    const std::string name = input == nullptr
                                 ? LpTextFileName(options.series, options.experiment).substr(0, 10)
                                 : input->name;
    InputRun run{context, model, file, name, CountOnes(model), options.csv != "-",
                 context.headers ? file + ": " : std::string()};
    // A variant already done in the earlier CSV is skipped without raising variantsAsked, so it
    // does not count as unsolved.
    if (options.continuous && !(input != nullptr && input->continuousDone))
        RunVariant<OVFloatSolution>(run, result, err);
    if (options.integer && !(input != nullptr && input->integerDone))
        RunVariant<OVIntSolution>(run, result, err);
    if (result.NothingRun()) {
        // Nothing to print: the batch counts the input among those not solved.
        result.out.clear();
        return result;
    }
    // Put in front last, once it is certain that the input was not left out.
    if (context.headers && run.console) result.out.insert(0, "== " + file + "\n");
    return result;
}

}  // namespace orvanta_app
