/*
 * Turns a Python call into one solve of the library, and its outcome back into Python values.
 * Solve checks the arguments first, so a bad one raises before the library starts, then runs the
 * integer or float variant through RunWatched. ResultOf joins the library's report, the settings
 * and the model's figures in one record, which AsDict, Repr and MessageOf read without changing
 * it.
 */
#include "Solve.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "BuildVersions.h"
#include "CsvSchema.h"
#include "Signals.h"
#include "orvanta/OVSolveResult.h"

namespace orvanta_python {

namespace {

constexpr int kMaxThreads = 256;

// The record's fields as Python values, by the CSV's column names.
struct DictLayout {
    // Filled by column index; Name does no range check, so c must be an index of kColumnNames.
    py::dict fields;
    void Text(std::size_t c, const std::string& text) { fields[Name(c)] = py::str(text); }
    void Whole(std::size_t c, long long value) { fields[Name(c)] = py::int_(value); }
    void Real(std::size_t c, double value) { fields[Name(c)] = py::float_(value); }
    void Empty(std::size_t c) { fields[Name(c)] = py::none(); }
    static const char* Name(std::size_t c) { return orvanta_results::kColumnNames[c]; }
};

// None and infinity both come back as 0, so time_limit=float('inf') gives the same option as None,
// and a gap of 0 the same as one left out.
double PositiveOrNone(const py::object& value, const char* name, bool zeroAllowed) {
    if (value.is_none()) return 0;
    double number = 0;
    try {
        number = value.cast<double>();
    } catch (const py::cast_error&) {
        throw py::type_error(std::string(name) + " must be a number or None, not " +
                             Text(py::type::handle_of(value).attr("__name__")));
    }
    // NaN needs its own test: it compares false with every number and would slip past the range
    // checks.
    if (std::isnan(number) || number < 0 || (!zeroAllowed && number == 0))
        throw py::value_error(std::string(name) + " is " + Text(py::repr(value)) + ": it must be " +
                              (zeroAllowed ? "0 or more" : "more than 0") + ", or None");
    return std::isinf(number) ? 0 : number;
}

// A whole number of nodes from 1 on, or None (0: no limit).
long long NodesOrNone(const py::object& value) {
    if (value.is_none()) return 0;
    // Python's bool is a subclass of int, so True would pass the first test and count as 1.
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value))
        throw py::type_error("node_limit must be an int or None, not " +
                             Text(py::type::handle_of(value).attr("__name__")));
    const py::int_ least(1);
    const py::int_ most(1000000000000000000LL);
    // Compared as Python ints, which have no fixed width: 10**30 is refused here and never reaches
    // the cast. 10**18 fits a long long, so the cast cannot overflow.
    if (value < least || value > most)
        throw py::value_error("node_limit is " + Text(py::repr(value)) +
                              ": it must be 1 to 10**18, or None");
    return value.cast<long long>();
}

// The callable is only checked here; Solve installs the progress hook, which also depends on the
// calling thread.
OVSolveOptions OptionsOf(const py::object& timeLimit, const py::object& gap,
                         const py::object& absoluteGap, int threads, const py::object& progress) {
    OVSolveOptions options;
    options.m_dTimeLimit = PositiveOrNone(timeLimit, "time_limit", false);
    options.m_dRelativeGap = PositiveOrNone(gap, "gap", true);
    options.m_dAbsoluteGap = PositiveOrNone(absoluteGap, "absolute_gap", true);
    if (threads < 1 || threads > kMaxThreads)
        throw py::value_error("threads is " + std::to_string(threads) + ": it must be 1 to " +
                              std::to_string(kMaxThreads));
    options.m_nThreads = threads;
    if (!progress.is_none() && !PyCallable_Check(progress.ptr()))
        throw py::type_error("progress must be a callable (seconds, objective, bound, nodes) -> "
                             "bool, or None");
    return options;
}

// The values as a numpy array, when the solve delivered one per column.
template <typename Item, typename Solution>
bool ValuesInto(const Solution& solution, int columns, Result& result) {
    // The count must match exactly, because the unchecked writes below do no bounds test. On
    // false, x stays None.
    if (result.record.outcome == OVSolveNotRun || solution.m_nNbOfValues != columns) return false;
    py::array_t<Item> x(columns);
    auto values = x.template mutable_unchecked<1>();
    for (int j = 0; j < columns; ++j) values(j) = solution.m_pValues[j];
    result.x = x;
    return true;
}

// The record of the library's result, with the settings passed down, the model's figures and
// the values.
Result ResultOf(const Model& model, const OVSolveOptions& options, const OVSolveLimits& limits,
                const OVSolveResult& solved, const OVIntSolution& ints,
                const OVFloatSolution& floats) {
    Result result;
    orvanta_results::SolveRecord& record = result.record;
    orvanta_results::FillFrom(solved, record);
    record.threads = options.m_nThreads;
    record.timeLimit = options.m_dTimeLimit;
    record.nodeLimit = limits.m_nNodeLimit;
    record.gapLimit = options.m_dRelativeGap;
    record.hasFile = model.file.has_value();
    if (model.file) record.file = *model.file;
    record.rows = model.Rows();
    record.columns = model.Columns();
    record.ones = model.ones;
    record.version = orvanta_results::kOrvantaVersion;
    // The settings and the model's size are already recorded, so a solve without a solution still
    // reports them; x and objective stay None.
    if (solved.m_report.m_nHasSolution == 0) return result;
    if (record.integer && ValuesInto<std::int64_t>(ints, record.columns, result)) {
        // Summed in whole numbers, since a double cannot hold every integer above 2**53.
        long long sum = 0;
        for (int j = 0; j < record.columns; ++j) sum += ints.m_pValues[j];
        result.objective = py::int_(sum);
        record.solved = true;
    } else if (!record.integer && ValuesInto<double>(floats, record.columns, result)) {
        result.objective = py::float_(solved.m_report.m_dObjective);
        record.solved = true;
    }
    return result;
}

}  // namespace

py::dict AsDict(const Result& r) {
    DictLayout layout;
    // Must run before the objective is replaced below; the replacement is None when no values were
    // delivered.
    orvanta_results::EachField(r.record, layout);
    // The exact sum of the values, where the record's objective is a double.
    layout.fields[DictLayout::Name(orvanta_results::kObjective)] = r.objective;
    return layout.fields;
}

py::object MessageOf(const Result& r) {
    return r.record.message.empty() ? py::object(py::none()) : py::object(py::str(r.record.message));
}

std::string Repr(const Result& r) {
    // An integer solve proven optimal at 12 reads "Result(int, optimal, objective 12, bound
    // 12.0)"; a message, if there is one, comes last.
    std::string text = std::string("Result(") + (r.record.integer ? "int" : "float") + ", " +
                       orvanta_results::StatusWord(r.record.outcome);
    if (!r.objective.is_none()) text += ", objective " + Text(py::repr(r.objective));
    text += ", bound " + Text(py::repr(py::float_(r.record.bound)));
    if (!r.record.message.empty()) text += ", " + Text(py::repr(MessageOf(r)));
    return text + ")";
}

Result Solve(Model& model, bool integer, const py::object& timeLimit, const py::object& gap,
             const py::object& absoluteGap, int threads, const py::object& progress,
             const py::object& nodeLimit) {
    OVSolveLimits limits;
    limits.m_nNodeLimit = NodesOrNone(nodeLimit);
    OVSolveOptions options = OptionsOf(timeLimit, gap, absoluteGap, threads, progress);
    SolveCall call;
    call.progress = progress;
    const bool main = OnMainThread();
    // Python runs signal handlers only on its main thread, so a solve there needs the hook even
    // without a callable.
    if (main || !progress.is_none()) {
        options.m_pProgress = OnProgress;
        // The call lives in this frame, so the pointer must not be used after Solve returns.
        options.m_pHostData = &call;
        options.m_nProgressInterval = kProgressIntervalMs;
    }
    OVSolveResult solved;
    OVIntSolution ints;
    OVFloatSolution floats;
    // The interpreter is released while the library works, so this lambda touches no Python
    // object. The float variant takes no limits: node_limit is checked and recorded, but does not
    // reach that solve.
    RunWatched(call, main, threads, [&]() {
        if (integer)
            OVSolveInt(model.model, ints, options, limits, solved);
        else
            OVSolveFloat(model.model, floats, options, solved);
    });
    Result result = ResultOf(model, options, limits, solved, ints, floats);
    TellLast(call, solved.m_report);
    return result;
}

}  // namespace orvanta_python
