// A solve's whole result as one record, for hosts that keep their standard error stream to
// themselves: how it ended (the report), the settings it ran with and its failure line, which
// the calls below hand back instead of printing it.
// Plain data: no member functions, nothing allocated, safe across the DLL boundary. Fields are
// only ever appended; m_nSize says how much of the record the host's header has.
#ifndef ORVANTA_OVSOLVERESULT_H
#define ORVANTA_OVSOLVERESULT_H

#include "OVExport.h"
#include "OVFloatSolution.h"
#include "OVIntSolution.h"
#include "OVMathModel.h"
#include "OVSolve.h"

enum OVSolveVariant { OVSolveVariantFloat = 0, OVSolveVariantInt = 1 };

struct OVSolveResult {
    unsigned m_nSize = sizeof(OVSolveResult);
    OVSolveVariant m_eVariant = OVSolveVariantInt;
    OVSolveReport m_report;
    // The settings the solve ran with, as the options and limits said them (0: not set).
    int m_nThreads = 1;  // at least 1
    double m_dTimeLimit = 0.0;
    double m_dRelativeGap = 0.0;
    double m_dAbsoluteGap = 0.0;
    long long m_nNodeLimit = 0;
    // The failure line of the solve, without its line end (cut to fit); empty when it did not
    // fail.
    char m_sMessage[512] = {};
};

// The integer solve of OVCalcIntSolution and the continuous one of Orvanta::CalcFloatSolution
// with options and report, filling result instead of printing: nothing goes to the standard
// error stream. A record whose m_nSize this library does not know is left as it is and nothing
// is solved; limits of such a size are refused, the message saying so. Either way the vector
// stays as it was. Both return 0.
ORVANTA_API int OVSolveInt(OVMathModel& model, OVIntSolution& solution,
                           const OVSolveOptions& options, const OVSolveLimits& limits,
                           OVSolveResult& result);
ORVANTA_API int OVSolveFloat(OVMathModel& model, OVFloatSolution& solution,
                             const OVSolveOptions& options, OVSolveResult& result);

#endif
