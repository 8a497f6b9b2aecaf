#include "orvanta/Orvanta.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "Engines.h"
#include "orvanta/OVSolveResult.h"
#include "Facade.h"
#include "PackingProblem.h"
#include "SolveWatch.h"
#include "ValueRules.h"

namespace {

using orvanta_solver::ContinuousValue;
using orvanta_solver::EngineResult;
using orvanta_solver::IntegerValue;
using orvanta_solver::SolveStatus;
using orvanta_solver::SolverError;
using orvanta_solver::SolveWatch;
using orvanta_solver::Standing;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The layout of version 1.0 that hosts built against it pass by reference (OVSolve.h): a change
// here breaks them. The offsets are those of the 64-bit ABIs (LP64 and LLP64 alike).
constexpr bool k64Bit = sizeof(void*) == 8;
static_assert(!k64Bit || sizeof(OVSolveOptions) == 48, "OVSolveOptions is frozen");
static_assert(!k64Bit || offsetof(OVSolveOptions, m_dTimeLimit) == 0, "OVSolveOptions is frozen");
static_assert(!k64Bit || offsetof(OVSolveOptions, m_dRelativeGap) == 8, "OVSolveOptions is frozen");
static_assert(!k64Bit || offsetof(OVSolveOptions, m_dAbsoluteGap) == 16,
              "OVSolveOptions is frozen");
static_assert(!k64Bit || offsetof(OVSolveOptions, m_pProgress) == 24, "OVSolveOptions is frozen");
static_assert(!k64Bit || offsetof(OVSolveOptions, m_pHostData) == 32, "OVSolveOptions is frozen");
static_assert(!k64Bit || offsetof(OVSolveOptions, m_nProgressInterval) == 40,
              "OVSolveOptions is frozen");
static_assert(!k64Bit || offsetof(OVSolveOptions, m_nThreads) == 44, "OVSolveOptions is frozen");
static_assert(!k64Bit || sizeof(OVSolveReport) == 48, "OVSolveReport is frozen");
static_assert(offsetof(OVSolveReport, m_eOutcome) == 0, "OVSolveReport is frozen");
static_assert(sizeof(OVSolveOutcome) == 4, "OVSolveReport is frozen");
static_assert(offsetof(OVSolveReport, m_nHasSolution) == 4, "OVSolveReport is frozen");
static_assert(!k64Bit || offsetof(OVSolveReport, m_dObjective) == 8, "OVSolveReport is frozen");
static_assert(!k64Bit || offsetof(OVSolveReport, m_dBound) == 16, "OVSolveReport is frozen");
static_assert(!k64Bit || offsetof(OVSolveReport, m_dGap) == 24, "OVSolveReport is frozen");
static_assert(!k64Bit || offsetof(OVSolveReport, m_dSeconds) == 32, "OVSolveReport is frozen");
static_assert(!k64Bit || offsetof(OVSolveReport, m_nNodes) == 40, "OVSolveReport is frozen");
// The callback's record, which the host reads.
static_assert(!k64Bit || sizeof(OVSolveProgress) == 40, "OVSolveProgress is frozen");
static_assert(!k64Bit || offsetof(OVSolveProgress, m_nHasSolution) == 8,
              "OVSolveProgress is frozen");
static_assert(!k64Bit || offsetof(OVSolveProgress, m_dObjective) == 16,
              "OVSolveProgress is frozen");
static_assert(!k64Bit || offsetof(OVSolveProgress, m_dBound) == 24, "OVSolveProgress is frozen");
static_assert(!k64Bit || offsetof(OVSolveProgress, m_nNodes) == 32, "OVSolveProgress is frozen");

// OVSolveLimits grows by appended fields; a host's m_nSize says which of them its header has.
constexpr std::size_t kLimitsLeast = offsetof(OVSolveLimits, m_nSize) + sizeof(unsigned);
constexpr std::size_t kNodeLimitEnd =
    offsetof(OVSolveLimits, m_nNodeLimit) + sizeof(OVSolveLimits().m_nNodeLimit);
static_assert(offsetof(OVSolveLimits, m_nSize) == 0, "m_nSize opens OVSolveLimits for good");
static_assert(!k64Bit || (sizeof(OVSolveLimits) == 16 && kNodeLimitEnd == 16),
              "OVSolveLimits only grows");

// Where a solve's failure line goes: the standard error stream for the frozen members, the
// host's record for the calls that hand it back.
class FailureLine {
public:
    explicit FailureLine(std::string* kept = nullptr) : kept_(kept) {}
    void Say(const std::string& line) const {
        if (kept_ != nullptr)
            *kept_ = line;
        else
            std::cerr << line << std::endl;
    }
    void EngineFailure(const std::string& message) const {
        Say("Concert exception caught: " + message);
    }
    void UnknownFailure() const { Say("Unknown exception caught"); }

private:
    std::string* kept_;
};

// Sizes the vector, stores the engine's values in column order and has the vector compute its
// own objective from them.
template <typename Vector, typename Convert>
void FillSolution(Vector& solution, const std::vector<double>& values, Convert convert) {
    const int count = static_cast<int>(values.size());
    solution.SetNbOfValues(count);
    for (int i = 0; i < count; ++i) solution.SetValue(i, convert(values[static_cast<size_t>(i)]));
    solution.CalcObjectiveFunction();
}

using orvanta_results::OutcomeOf;

// The report of a solve that delivered values summing to objective (in full precision: the
// vector's own objective of an integer solve saturates at the int range).
void Delivered(OVSolveReport& report, SolveStatus status, double objective, double bound,
               long long nodes) {
    report.m_eOutcome = OutcomeOf(status);
    report.m_nHasSolution = 1;
    report.m_dObjective = objective;
    report.m_dBound = status == SolveStatus::kOptimal ? objective : std::max(bound, objective);
    report.m_dGap = (report.m_dBound - objective) / std::max(1.0, std::fabs(objective));
    report.m_nNodes = nodes;
}

void NothingDelivered(OVSolveReport& report, SolveStatus status) {
    report.m_eOutcome = OutcomeOf(status);
    report.m_nHasSolution = 0;
    report.m_dObjective = 0;
    // Infeasible is a proof that no solution exists at all; anything else proves nothing.
    report.m_dBound = status == SolveStatus::kInfeasible ? -kInfinity : kInfinity;
    report.m_dGap = kInfinity;
}

// Ends every solve: the seconds, and the callback's last call with the standing reported.
void Close(OVSolveReport& report, SolveWatch& watch) {
    report.m_dSeconds = watch.Seconds();
    watch.Finish(Standing{report.m_nHasSolution != 0, report.m_dObjective, report.m_dBound,
                          report.m_nNodes});
}

}  // namespace

Orvanta::Orvanta() = default;

Orvanta::Orvanta(const Orvanta&) = default;

// An empty body rather than "= default": a defaulted destructor out of line is reported as one
// that could have been trivial in the public header, which is fixed.
Orvanta::~Orvanta() {}

Orvanta& Orvanta::operator=(const Orvanta&) { return *this; }

int Orvanta::out() { return 0; }

int Orvanta::CalcFloatSolution(OVMathModel& model, OVFloatSolution& solution) {
    OVSolveReport report;
    return CalcFloatSolution(model, solution, OVSolveOptions(), report);
}

int Orvanta::CalcIntSolution(OVMathModel& model, OVIntSolution& solution) {
    OVSolveReport report;
    return CalcIntSolution(model, solution, OVSolveOptions(), report);
}

int Orvanta::CalcFloatSolution(OVMathModel& model, OVFloatSolution& solution,
                               const OVSolveOptions& options) {
    OVSolveReport report;
    return CalcFloatSolution(model, solution, options, report);
}

int Orvanta::CalcIntSolution(OVMathModel& model, OVIntSolution& solution,
                             const OVSolveOptions& options) {
    OVSolveReport report;
    return CalcIntSolution(model, solution, options, report);
}

int Orvanta::CalcFloatSolution(OVMathModel& model, OVFloatSolution& solution,
                               const OVSolveOptions& options, OVSolveReport& report) {
    return orvanta_solver::SolveFloat(model, solution, options, report);
}

int Orvanta::CalcIntSolution(OVMathModel& model, OVIntSolution& solution,
                             const OVSolveOptions& options, OVSolveReport& report) {
    return orvanta_solver::SolveInt(model, solution, options, report,
                                    orvanta_solver::SearchSettings());
}

namespace {

// The node limit of a host's limits record, false (with the failure line said and the report
// reset) for a record whose m_nSize this library does not know: only the fields within it may be
// read, the rest lie past the host's object.
bool ReadLimits(const OVSolveLimits& limits, const FailureLine& failure, OVSolveReport& report,
                long long& nodeLimit) {
    const unsigned size = limits.m_nSize;
    if (size < kLimitsLeast || size > sizeof(OVSolveLimits)) {
        report = OVSolveReport();
        failure.EngineFailure("OVCalcIntSolution: OVSolveLimits::m_nSize " + std::to_string(size) +
                              " is not a size of that record (" + std::to_string(kLimitsLeast) +
                              " to " + std::to_string(sizeof(OVSolveLimits)) +
                              "), nothing solved");
        return false;
    }
    nodeLimit = size >= kNodeLimitEnd ? limits.m_nNodeLimit : 0;
    return true;
}

// The settings of the record, and its failure line from kept, cut to fit.
void Settle(OVSolveResult& result, OVSolveVariant variant, const OVSolveOptions& options,
            long long nodeLimit, const std::string& kept) {
    result.m_eVariant = variant;
    result.m_nThreads = options.m_nThreads > 1 ? options.m_nThreads : 1;
    result.m_dTimeLimit = options.m_dTimeLimit > 0 ? options.m_dTimeLimit : 0.0;
    result.m_dRelativeGap = options.m_dRelativeGap > 0 ? options.m_dRelativeGap : 0.0;
    result.m_dAbsoluteGap = options.m_dAbsoluteGap > 0 ? options.m_dAbsoluteGap : 0.0;
    result.m_nNodeLimit = nodeLimit > 0 ? nodeLimit : 0;
    const std::size_t size = std::min(kept.size(), sizeof(result.m_sMessage) - 1);
    kept.copy(result.m_sMessage, size);
    result.m_sMessage[size] = '\0';
}

// Whether the host's record is one this library knows (a record from a later header has more
// fields than it can fill; an earlier one has none).
bool KnownResult(const OVSolveResult& result) { return result.m_nSize == sizeof(OVSolveResult); }

}  // namespace

int OVCalcIntSolution(OVMathModel& model, OVIntSolution& solution, const OVSolveOptions& options,
                      const OVSolveLimits& limits, OVSolveReport& report) {
    long long nodeLimit = 0;
    if (!ReadLimits(limits, FailureLine(), report, nodeLimit)) return 0;
    return orvanta_solver::SolveInt(model, solution, options, report,
                                    orvanta_solver::SearchSettings(), nodeLimit);
}

int OVSolveInt(OVMathModel& model, OVIntSolution& solution, const OVSolveOptions& options,
               const OVSolveLimits& limits, OVSolveResult& result) {
    if (!KnownResult(result)) return 0;
    std::string kept;
    long long nodeLimit = 0;
    if (ReadLimits(limits, FailureLine(&kept), result.m_report, nodeLimit))
        orvanta_solver::SolveInt(model, solution, options, result.m_report,
                                 orvanta_solver::SearchSettings(), nodeLimit, &kept);
    Settle(result, OVSolveVariantInt, options, nodeLimit, kept);
    return 0;
}

int OVSolveFloat(OVMathModel& model, OVFloatSolution& solution, const OVSolveOptions& options,
                 OVSolveResult& result) {
    if (!KnownResult(result)) return 0;
    std::string kept;
    orvanta_solver::SolveFloat(model, solution, options, result.m_report, &kept);
    Settle(result, OVSolveVariantFloat, options, 0, kept);
    return 0;
}

namespace orvanta_solver {

namespace {

// Runs one solve with its watch: a failure is reported in one line on stderr and leaves the vector
// as it was; the report and the callback's last call close every solve.
template <typename Solve>
int Guarded(const OVSolveOptions& options, long long nodeLimit, OVSolveReport& report,
            std::string* failure, Solve solve) {
    const FailureLine line(failure);
    report = OVSolveReport();
    SolveWatch watch(options, nodeLimit);
    try {
        solve(watch);
    } catch (const SolverError& error) {
        NothingDelivered(report, error.Status());
        line.EngineFailure(error.what());
    } catch (...) {
        NothingDelivered(report, SolveStatus::kFailed);
        line.UnknownFailure();
    }
    Close(report, watch);
    return 0;
}

}  // namespace

int SolveFloat(OVMathModel& model, OVFloatSolution& solution, const OVSolveOptions& options,
               OVSolveReport& report, std::string* failure) {
    return Guarded(options, 0, report, failure, [&](SolveWatch& watch) {
        const PackingProblem problem = BuildPackingProblem(model);
        RejectNegativeRightParts(problem, "continuous");
        const EngineResult result = SolveContinuous(problem, watch);
        FillSolution(solution, result.values, ContinuousValue);
        Delivered(report, result.status, solution.m_dObjective, result.bound, 0);
    });
}

int SolveInt(OVMathModel& model, OVIntSolution& solution, const OVSolveOptions& options,
             OVSolveReport& report, const SearchSettings& settings, long long nodeLimit,
             std::string* failure) {
    return Guarded(options, nodeLimit, report, failure, [&](SolveWatch& watch) {
        const PackingProblem problem = BuildPackingProblem(model);
        if (problem.firstNegativeRow >= 0) {
            solution.m_nStatus = 2;
            RejectNegativeRightParts(problem, "integer");
        }
        const EngineResult result = SolveInteger(problem, watch, settings);
        // The status is the host's only sign of how the solve ended, so it is set even when no
        // values can be read below.
        solution.m_nStatus = result.status == SolveStatus::kOptimal ? 1 : 2;
        if (result.values.empty())
            throw SolverError(std::string("integer packing problem: the solve ended ") +
                                  StatusName(result.status) + ", no solution to read",
                              result.status);
        FillSolution(solution, result.values, IntegerValue);
        Delivered(report, result.status, Objective(result.values), result.bound, result.nodes);
    });
}

}  // namespace orvanta_solver
