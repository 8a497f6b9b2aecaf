// The facade's two solves as Orvanta's members run them, with the integer search's settings
// open: Orvanta::CalcIntSolution passes the defaults, a benchmark any others (SearchSettings.h).
// Internal: the library exports only the public classes.
#ifndef ORVANTA_SOLVER_FACADE_H
#define ORVANTA_SOLVER_FACADE_H

#include <string>

#include "SearchSettings.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/OVSolve.h"

namespace orvanta_solver {

// failure: where the failure line goes instead of the standard error stream, null for there.
int SolveFloat(OVMathModel& model, OVFloatSolution& solution, const OVSolveOptions& options,
               OVSolveReport& report, std::string* failure = nullptr);
// nodeLimit: the most nodes of the search (OVSolveLimits::m_nNodeLimit), 0 or less for none.
int SolveInt(OVMathModel& model, OVIntSolution& solution, const OVSolveOptions& options,
             OVSolveReport& report, const SearchSettings& settings, long long nodeLimit = 0,
             std::string* failure = nullptr);

}  // namespace orvanta_solver

#endif
