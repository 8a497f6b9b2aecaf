// How a solve ended, in every vocabulary the project speaks: the engines' states and the watch's
// stop reasons inside the solver, the public outcome of OVSolveReport, the CSV's status word, the
// sentence of a failure line and the reason of the integer status line. The two tables below are
// the only place where these words are written; the solver, orvanta-solve, its --resume reader and
// the Python module all read them.
#ifndef ORVANTA_RESULTS_OUTCOMES_H
#define ORVANTA_RESULTS_OUTCOMES_H

#include <cstring>

#include "orvanta/OVSolve.h"

namespace orvanta_results {

// The end of a solve in the solver layer's own terms; each engine decides it from its own
// objects' queries. Append only: values are never renumbered.
enum class SolveStatus {
    kUnknown = 0,       // the engine gave an end we do not know, or did not run
    kOptimal = 1,       // proven optimal
    kInfeasible = 2,    // proven to have no solution
    kUnbounded = 3,     // the objective can grow without end
    kLimitReached = 4,  // stopped on a node, solution or iteration limit of the engine
    kInterrupted = 5,   // stopped by the host's progress callback
    kFailed = 6,        // numerical difficulties or an engine error
    kTimeLimit = 7,     // stopped on the time limit
    kGapReached = 8,    // stopped within the gap asked for
    kNodeLimit = 9,     // stopped on the host's node limit
};

// Why the watch asked a solve to stop.
enum class StopReason { kNone, kTimeLimit, kGap, kCallback };

struct StatusRow {
    SolveStatus status;
    StopReason stop;          // the watch's reason that ends a search with this status
    OVSolveOutcome outcome;   // what the report says
    const char* sentence;     // ends "the solve ended ..."
};

inline constexpr StatusRow kStatusRows[] = {
    {SolveStatus::kUnknown, StopReason::kNone, OVSolveFailed, "with an unknown status"},
    {SolveStatus::kOptimal, StopReason::kNone, OVSolveOptimal, "optimal"},
    {SolveStatus::kInfeasible, StopReason::kNone, OVSolveInfeasible, "infeasible"},
    {SolveStatus::kUnbounded, StopReason::kNone, OVSolveUnbounded, "unbounded"},
    {SolveStatus::kLimitReached, StopReason::kNone, OVSolveFailed, "on a limit"},
    {SolveStatus::kInterrupted, StopReason::kCallback, OVSolveStopped, "interrupted"},
    {SolveStatus::kFailed, StopReason::kNone, OVSolveFailed, "in an engine failure"},
    {SolveStatus::kTimeLimit, StopReason::kTimeLimit, OVSolveTimeLimit, "on the time limit"},
    {SolveStatus::kGapReached, StopReason::kGap, OVSolveGapReached, "within the gap"},
    {SolveStatus::kNodeLimit, StopReason::kNone, OVSolveNodeLimit, "on the node limit"},
};

struct OutcomeRow {
    OVSolveOutcome outcome;
    const char* word;  // the CSV's status column and Python's Result.status
    const char* why;   // the integer status line's reason of a stop, null for none
};

inline constexpr OutcomeRow kOutcomeRows[] = {
    {OVSolveNotRun, "failed", nullptr},
    {OVSolveOptimal, "optimal", nullptr},
    {OVSolveGapReached, "gap", "stopped: gap reached"},
    {OVSolveTimeLimit, "time_limit", "stopped: time limit"},
    {OVSolveStopped, "interrupted", "interrupted"},
    {OVSolveInfeasible, "infeasible", nullptr},
    {OVSolveUnbounded, "unbounded", nullptr},
    {OVSolveFailed, "failed", nullptr},
    {OVSolveNodeLimit, "node_limit", "stopped: node limit"},
};

// The row of a status; an unknown value reads as kUnknown's.
inline const StatusRow& RowOf(SolveStatus status) {
    for (const StatusRow& row : kStatusRows)
        if (row.status == status) return row;
    return kStatusRows[0];
}

// The row of an outcome; an unknown value reads as OVSolveFailed's.
inline const OutcomeRow& RowOf(OVSolveOutcome outcome) {
    for (const OutcomeRow& row : kOutcomeRows)
        if (row.outcome == outcome) return row;
    return RowOf(OVSolveFailed);
}

inline OVSolveOutcome OutcomeOf(SolveStatus status) { return RowOf(status).outcome; }
inline const char* StatusName(SolveStatus status) { return RowOf(status).sentence; }
inline const char* StatusWord(OVSolveOutcome outcome) { return RowOf(outcome).word; }
inline const char* StopWhy(OVSolveOutcome outcome) { return RowOf(outcome).why; }

// The status of a search that the watch stopped for reason; kNone: the engine's own limit
// (the time limit when it was the engine's seconds that ran out).
inline SolveStatus StoppedStatus(StopReason reason, bool secondsLimit) {
    if (reason != StopReason::kNone)
        for (const StatusRow& row : kStatusRows)
            if (row.stop == reason) return row.status;
    return secondsLimit ? SolveStatus::kTimeLimit : SolveStatus::kLimitReached;
}

// True when word is a status word of the CSV.
inline bool IsStatusWord(const char* word) {
    for (const OutcomeRow& row : kOutcomeRows)
        if (std::strcmp(row.word, word) == 0) return true;
    return false;
}

}  // namespace orvanta_results

#endif
