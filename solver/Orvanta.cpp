#include "orvanta/Orvanta.h"

#include <exception>
#include <iostream>
#include <string>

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
        const int count = static_cast<int>(result.values.size());
        solution.SetNbOfValues(count);
        for (int i = 0; i < count; ++i) {
            solution.SetValue(i, ContinuousValue(result.values[static_cast<size_t>(i)]));
        }
        solution.CalcObjectiveFunction();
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
        const int count = static_cast<int>(result.values.size());
        solution.SetNbOfValues(count);
        for (int i = 0; i < count; ++i)
            solution.SetValue(i, IntegerValue(result.values[static_cast<size_t>(i)]));
        solution.CalcObjectiveFunction();
    } catch (const SolverError& error) {
        ReportEngineFailure(error.what());
    } catch (...) {
        ReportUnknownFailure();
    }
    return 0;
}
