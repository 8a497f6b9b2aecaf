// A host built against the headers of version 1.0 (tests/package/header-1.0, as they were then),
// run with this build's library: the solves with options and report must read the 1.0 options and
// fill the 1.0 report, and tell the 1.0 progress record, without touching a byte past any of
// them. Exits 1 naming each field that is wrong.
#include <orvanta/Orvanta.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char kGuard = 0xA5;

// A record with guard bytes behind it: a library that writes past the 1.0 record changes them.
template <typename Record>
struct Guarded {
    Record record;
    unsigned char guard[64];
    Guarded() { std::memset(guard, kGuard, sizeof guard); }
    bool Intact() const {
        for (const unsigned char byte : guard)
            if (byte != kGuard) return false;
        return true;
    }
};

struct LastCall {
    int calls = 0;
    OVSolveProgress progress{};
};

int Remember(const OVSolveProgress* progress, void* host) {
    auto& last = *static_cast<LastCall*>(host);
    ++last.calls;
    last.progress = *progress;
    return 0;
}

int failures = 0;

void Check(bool holds, const char* variant, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s: %s\n", variant, what);
    ++failures;
}

// The README's model: 2 sensors, 3 covers, optimum 3 in both variants.
void Fill(OVMathModel& model) {
    model.SetNbOfRows(2);
    model.SetNbOfColumns(3);
    model.SetMatrixValue(0, 0, 1);
    model.SetMatrixValue(0, 2, 1);
    model.SetMatrixValue(1, 1, 1);
    model.SetMatrixValue(1, 2, 1);
    model.SetRightPartValue(0, 2);
    model.SetRightPartValue(1, 1);
}

void CheckReport(const char* variant, const Guarded<OVSolveReport>& report, const LastCall& last) {
    const OVSolveReport& r = report.record;
    Check(report.Intact(), variant, "the library wrote past the 1.0 report");
    Check(r.m_eOutcome == OVSolveOptimal, variant, "m_eOutcome is not OVSolveOptimal");
    Check(r.m_nHasSolution == 1, variant, "m_nHasSolution is not 1");
    Check(r.m_dObjective == 3, variant, "m_dObjective is not 3");
    Check(r.m_dBound == 3, variant, "m_dBound is not 3");
    Check(r.m_dGap == 0, variant, "m_dGap is not 0");
    Check(r.m_dSeconds >= 0 && r.m_dSeconds < 3600, variant, "m_dSeconds is out of range");
    Check(r.m_nNodes >= 0 && r.m_nNodes < 1000000, variant, "m_nNodes is out of range");
    // The callback's last call tells the solve's own standing.
    Check(last.calls >= 1, variant, "the progress function was not called");
    Check(last.progress.m_nHasSolution == 1 && last.progress.m_dObjective == 3 &&
              last.progress.m_dBound == 3 && last.progress.m_nNodes == r.m_nNodes,
          variant, "the last progress record differs from the report");
}

}  // namespace

int main() {
    OVMathModel model;
    Fill(model);
    Orvanta solver;
    {
        LastCall last;
        Guarded<OVSolveOptions> options;
        options.record.m_pProgress = Remember;
        options.record.m_pHostData = &last;
        Guarded<OVSolveReport> report;
        OVIntSolution solution;
        solver.CalcIntSolution(model, solution, options.record, report.record);
        CheckReport("integer", report, last);
        Check(solution.m_nStatus == 1 && solution.m_nObjective == 3, "integer",
              "the vector is not the proven optimum 3");
        Check(options.Intact(), "integer", "the library wrote past the 1.0 options");
    }
    {
        LastCall last;
        Guarded<OVSolveOptions> options;
        options.record.m_pProgress = Remember;
        options.record.m_pHostData = &last;
        Guarded<OVSolveReport> report;
        OVFloatSolution solution;
        solver.CalcFloatSolution(model, solution, options.record, report.record);
        CheckReport("continuous", report, last);
        Check(solution.m_nNbOfValues == 3 && solution.m_dObjective == 3, "continuous",
              "the vector is not the optimum 3");
    }
    {
        // The overload without a report, with a time limit that does not come.
        OVSolveOptions options;
        options.m_dTimeLimit = 600;
        OVIntSolution solution;
        solver.CalcIntSolution(model, solution, options);
        Check(solution.m_nStatus == 1 && solution.m_nObjective == 3, "integer, no report",
              "the vector is not the proven optimum 3");
    }
    return failures == 0 ? 0 : 1;
}
