// The end of a solve in the solver layer's own terms, and the one translation from the engines'
// status codes into them. Kept free of engine headers so that the translation table can be tested
// without the engine.
#ifndef ORVANTA_SOLVER_ENGINESTATUS_H
#define ORVANTA_SOLVER_ENGINESTATUS_H

namespace orvanta_solver {

// Append only: values are never renumbered.
enum class SolveStatus {
    kUnknown = 0,      // the engine gave a code we do not know, or did not run
    kOptimal = 1,      // proven optimal
    kInfeasible = 2,   // proven to have no solution
    kUnbounded = 3,    // the objective can grow without end
    kLimitReached = 4, // stopped on a node, time, gap, solution or iteration limit
    kInterrupted = 5,  // stopped by an event
    kFailed = 6,       // numerical difficulties or an engine error
};

enum class Engine { kClp, kCbc };

// status and secondaryStatus are the codes of ClpModel::status()/secondaryStatus() for kClp and of
// CbcModel::status()/secondaryStatus() for kCbc.
inline SolveStatus MapEngineStatus(Engine engine, int status, int secondaryStatus) {
    if (engine == Engine::kClp) {
        switch (status) {
            case 0:
                // Optimal only when the unscaled problem is also clean (secondary 0); the other
                // secondary codes of status 0 mean residual infeasibilities after unscaling.
                return secondaryStatus == 0 ? SolveStatus::kOptimal : SolveStatus::kFailed;
            case 1: return SolveStatus::kInfeasible;
            case 2: return SolveStatus::kUnbounded;
            case 3: return SolveStatus::kLimitReached;
            case 4: return SolveStatus::kFailed;
            case 5: return SolveStatus::kInterrupted;
            default: return SolveStatus::kUnknown;
        }
    }
    switch (status) {
        case 0:
            switch (secondaryStatus) {
                case 0: return SolveStatus::kOptimal;
                case 1: return SolveStatus::kInfeasible;
                case 7: return SolveStatus::kUnbounded;
                default: return SolveStatus::kUnknown;
            }
        case 1:
            switch (secondaryStatus) {
                case 2:
                case 3:
                case 4:
                case 6:
                case 8: return SolveStatus::kLimitReached;
                case 5: return SolveStatus::kInterrupted;
                default: return SolveStatus::kUnknown;
            }
        case 2: return SolveStatus::kFailed;
        case 5: return SolveStatus::kInterrupted;
        default: return SolveStatus::kUnknown;
    }
}

// How a status ends the sentence "the solve ended ...".
inline const char* StatusName(SolveStatus status) {
    switch (status) {
        case SolveStatus::kOptimal: return "optimal";
        case SolveStatus::kInfeasible: return "infeasible";
        case SolveStatus::kUnbounded: return "unbounded";
        case SolveStatus::kLimitReached: return "on a limit";
        case SolveStatus::kInterrupted: return "interrupted";
        case SolveStatus::kFailed: return "in an engine failure";
        case SolveStatus::kUnknown: break;
    }
    return "with an unknown status";
}

}  // namespace orvanta_solver

#endif
