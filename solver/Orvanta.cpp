#include "orvanta/Orvanta.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Engines.h"
#include "PackingProblem.h"
#include "ValueRules.h"

namespace {

using orvanta_solver::ContinuousValue;
using orvanta_solver::EngineResult;
using orvanta_solver::IntegerValue;
using orvanta_solver::SolveStatus;
using orvanta_solver::SolverError;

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

}  // namespace

Orvanta::Orvanta() = default;

Orvanta::Orvanta(const Orvanta&) = default;

// An empty body rather than "= default": a defaulted destructor out of line is reported as one
// that could have been trivial in the public header, which is fixed.
Orvanta::~Orvanta() {}

Orvanta& Orvanta::operator=(const Orvanta&) { return *this; }

int Orvanta::out() { return 0; }

int Orvanta::CalcFloatSolution(OVMathModel& model, OVFloatSolution& solution) {
    try {
        const EngineResult result =
            orvanta_solver::SolveContinuous(orvanta_solver::BuildPackingProblem(model));
        FillSolution(solution, result.values, ContinuousValue);
    } catch (const SolverError& error) {
        ReportEngineFailure(error.what());
    } catch (...) {
        ReportUnknownFailure();
    }
    return 0;
}

int Orvanta::CalcIntSolution(OVMathModel& model, OVIntSolution& solution) {
    try {
        const EngineResult result =
            orvanta_solver::SolveInteger(orvanta_solver::BuildPackingProblem(model));
        // The status is the host's only sign of how the solve ended, so it is set even when no
        // values can be read below.
        solution.m_nStatus = result.status == SolveStatus::kOptimal ? 1 : 2;
        if (result.values.empty())
            throw SolverError(std::string("integer packing problem: the solve ended ") +
                              orvanta_solver::StatusName(result.status) +
                              ", no solution to read");
        FillSolution(solution, result.values, IntegerValue);
    } catch (const SolverError& error) {
        ReportEngineFailure(error.what());
    } catch (...) {
        ReportUnknownFailure();
    }
    return 0;
}

// Placeholder until the engine takes the options: the plain solves, with the report of their end.
int Orvanta::CalcFloatSolution(OVMathModel& model, OVFloatSolution& solution,
                               const OVSolveOptions& options) {
    OVSolveReport report;
    return CalcFloatSolution(model, solution, options, report);
}

int Orvanta::CalcFloatSolution(OVMathModel& model, OVFloatSolution& solution,
                               const OVSolveOptions&, OVSolveReport& report) {
    report = OVSolveReport();
    return CalcFloatSolution(model, solution);
}

int Orvanta::CalcIntSolution(OVMathModel& model, OVIntSolution& solution,
                             const OVSolveOptions& options) {
    OVSolveReport report;
    return CalcIntSolution(model, solution, options, report);
}

int Orvanta::CalcIntSolution(OVMathModel& model, OVIntSolution& solution, const OVSolveOptions&,
                             OVSolveReport& report) {
    report = OVSolveReport();
    return CalcIntSolution(model, solution);
}
