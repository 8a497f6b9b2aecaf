// The end of a solve in the solver layer's own terms; each engine decides its status from its own
// objects' queries.
#ifndef ORVANTA_SOLVER_ENGINESTATUS_H
#define ORVANTA_SOLVER_ENGINESTATUS_H

namespace orvanta_solver {

// Append only: values are never renumbered.
enum class SolveStatus {
    kUnknown = 0,      // the engine gave an end we do not know, or did not run
    kOptimal = 1,      // proven optimal
    kInfeasible = 2,   // proven to have no solution
    kUnbounded = 3,    // the objective can grow without end
    kLimitReached = 4, // stopped on a node, solution or iteration limit of the engine
    kInterrupted = 5,  // stopped by the host's progress callback
    kFailed = 6,       // numerical difficulties or an engine error
    kTimeLimit = 7,    // stopped on the time limit
    kGapReached = 8,   // stopped within the gap asked for
    kNodeLimit = 9,    // stopped on the host's node limit
};

// How a status ends the sentence "the solve ended ...".
inline const char* StatusName(SolveStatus status) {
    switch (status) {
        case SolveStatus::kOptimal: return "optimal";
        case SolveStatus::kInfeasible: return "infeasible";
        case SolveStatus::kUnbounded: return "unbounded";
        case SolveStatus::kLimitReached: return "on a limit";
        case SolveStatus::kInterrupted: return "interrupted";
        case SolveStatus::kFailed: return "in an engine failure";
        case SolveStatus::kTimeLimit: return "on the time limit";
        case SolveStatus::kGapReached: return "within the gap";
        case SolveStatus::kNodeLimit: return "on the node limit";
        case SolveStatus::kUnknown: break;
    }
    return "with an unknown status";
}

}  // namespace orvanta_solver

#endif
