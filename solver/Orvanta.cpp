#include "orvanta/Orvanta.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "Engines.h"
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

void ReportEngineFailure(const std::string& message) {
    std::cerr << "Concert exception caught: " << message << std::endl;
}

void ReportUnknownFailure() { std::cerr << "Unknown exception caught" << std::endl; }

// Sizes the vector, stores the engine's values in column order and has the vector compute its
// own objective from them.
template <typename Vector, typename Convert>
void FillSolution(Vector& solution, const std::vector<double>& values, Convert convert) {
    const int count = static_cast<int>(values.size());
    solution.SetNbOfValues(count);
    for (int i = 0; i < count; ++i) solution.SetValue(i, convert(values[static_cast<size_t>(i)]));
    solution.CalcObjectiveFunction();
}

OVSolveOutcome Outcome(SolveStatus status) {
    switch (status) {
        case SolveStatus::kOptimal: return OVSolveOptimal;
        case SolveStatus::kGapReached: return OVSolveGapReached;
        case SolveStatus::kNodeLimit: return OVSolveNodeLimit;
        case SolveStatus::kTimeLimit: return OVSolveTimeLimit;
        case SolveStatus::kInterrupted: return OVSolveStopped;
        case SolveStatus::kInfeasible: return OVSolveInfeasible;
        case SolveStatus::kUnbounded: return OVSolveUnbounded;
        case SolveStatus::kLimitReached:
        case SolveStatus::kFailed:
        case SolveStatus::kUnknown: break;
    }
    return OVSolveFailed;
}

// The report of a solve that delivered values summing to objective (in full precision: the
// vector's own objective of an integer solve saturates at the int range).
void Delivered(OVSolveReport& report, SolveStatus status, double objective, double bound,
               long long nodes) {
    report.m_eOutcome = Outcome(status);
    report.m_nHasSolution = 1;
    report.m_dObjective = objective;
    report.m_dBound = status == SolveStatus::kOptimal ? objective : std::max(bound, objective);
    report.m_dGap = (report.m_dBound - objective) / std::max(1.0, std::fabs(objective));
    report.m_nNodes = nodes;
}

void NothingDelivered(OVSolveReport& report, SolveStatus status) {
    report.m_eOutcome = Outcome(status);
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

int OVCalcIntSolution(OVMathModel& model, OVIntSolution& solution, const OVSolveOptions& options,
                      const OVSolveLimits& limits, OVSolveReport& report) {
    // Only the fields within the host's m_nSize may be read: the rest lie past its object.
    const unsigned size = limits.m_nSize;
    if (size < kLimitsLeast || size > sizeof(OVSolveLimits)) {
        report = OVSolveReport();
        ReportEngineFailure("OVCalcIntSolution: OVSolveLimits::m_nSize " + std::to_string(size) +
                            " is not a size of that record (" + std::to_string(kLimitsLeast) +
                            " to " + std::to_string(sizeof(OVSolveLimits)) + "), nothing solved");
        return 0;
    }
    const long long nodeLimit = size >= kNodeLimitEnd ? limits.m_nNodeLimit : 0;
    return orvanta_solver::SolveInt(model, solution, options, report,
                                    orvanta_solver::SearchSettings(), nodeLimit);
}

namespace orvanta_solver {

namespace {

// Runs one solve with its watch: a failure is reported in one line on stderr and leaves the vector
// as it was; the report and the callback's last call close every solve.
template <typename Solve>
int Guarded(const OVSolveOptions& options, long long nodeLimit, OVSolveReport& report,
            Solve solve) {
    report = OVSolveReport();
    SolveWatch watch(options, nodeLimit);
    try {
        solve(watch);
    } catch (const SolverError& error) {
        NothingDelivered(report, error.Status());
        ReportEngineFailure(error.what());
    } catch (...) {
        NothingDelivered(report, SolveStatus::kFailed);
        ReportUnknownFailure();
    }
    Close(report, watch);
    return 0;
}

}  // namespace

int SolveFloat(OVMathModel& model, OVFloatSolution& solution, const OVSolveOptions& options,
               OVSolveReport& report) {
    return Guarded(options, 0, report, [&](SolveWatch& watch) {
        const PackingProblem problem = BuildPackingProblem(model);
        RejectNegativeRightParts(problem, "continuous");
        const EngineResult result = SolveContinuous(problem, watch);
        FillSolution(solution, result.values, ContinuousValue);
        Delivered(report, result.status, solution.m_dObjective, result.bound, 0);
    });
}

int SolveInt(OVMathModel& model, OVIntSolution& solution, const OVSolveOptions& options,
             OVSolveReport& report, const SearchSettings& settings, long long nodeLimit) {
    return Guarded(options, nodeLimit, report, [&](SolveWatch& watch) {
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
