// One solve's result as every host reads it: what the library's report and failure line say,
// with the input's figures and the run's settings beside them. orvanta-solve prints and writes it,
// the Python module hands it out as Result; the CSV schema (CsvSchema.h) lays it out.
#ifndef ORVANTA_RESULTS_SOLVERECORD_H
#define ORVANTA_RESULTS_SOLVERECORD_H

#include <limits>
#include <string>

#include "orvanta/OVSolve.h"
#include "orvanta/OVSolveResult.h"

namespace orvanta_results {

struct SolveRecord {
    bool hasFile = false;  // false: the test model, or a model not read from a file
    std::string file;      // the input as named
    bool integer = true;   // the variant: int or float
    int rows = 0;
    int columns = 0;
    long long ones = 0;
    bool solved = false;  // values were delivered, summing to objective
    double objective = 0;
    OVSolveOutcome outcome = OVSolveNotRun;
    double bound = std::numeric_limits<double>::infinity();
    double gap = std::numeric_limits<double>::infinity();
    double seconds = 0;
    long long nodes = -1;  // -1: not told
    // The settings the solve ran with (0: not set).
    int threads = 1;
    double timeLimit = 0;
    long long nodeLimit = 0;
    double gapLimit = 0;
    std::string version;
    std::string message;  // the library's failure line, without its line end; empty for none
};

// The fields that the library's result fills: how the solve ended and its failure line. The
// settings are the host's, which it passed down (the same on every line of a run, whichever
// variant); whether values were delivered is the host's to say too (it holds the vector).
inline void FillFrom(const OVSolveResult& result, SolveRecord& record) {
    const OVSolveReport& report = result.m_report;
    record.integer = result.m_eVariant == OVSolveVariantInt;
    record.outcome = report.m_eOutcome;
    record.objective = report.m_dObjective;
    record.bound = report.m_dBound;
    record.gap = report.m_dGap;
    record.seconds = report.m_dSeconds;
    record.nodes = report.m_nNodes;
    record.message = result.m_sMessage;
}

}  // namespace orvanta_results

#endif
