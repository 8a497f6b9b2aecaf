// Options, progress and report of a bounded solve: what a host passes to the overloads of
// Orvanta::CalcIntSolution and Orvanta::CalcFloatSolution that take them.
//
// OVSolveOptions says when to stop (a wall-clock limit, a relative or absolute gap) and whom to tell
// while the solve runs (a plain function with a pointer for the host's data, called from the
// solving thread, or from the search's threads with m_nThreads). OVSolveReport says how the solve
// ended. OVSolveLimits holds the limits added since, for OVCalcIntSolution (Orvanta.h). Every
// default reproduces the plain call.
// All four are plain data: no member functions, nothing allocated, safe across the DLL boundary.
//
// Binary compatibility: OVSolveOptions and OVSolveReport keep the layout of version 1.0 for good
// (hosts built against it pass them by reference, so a field appended would be read or written
// past the host's object; the library checks their layout when it is built). New settings go
// into OVSolveLimits, whose first field says how much of it the host knows.
#ifndef ORVANTA_OVSOLVE_H
#define ORVANTA_OVSOLVE_H

// How a solve ended. Append only: values are never renumbered.
enum OVSolveOutcome {
    OVSolveNotRun = 0,      // the report was not filled by a solve (for instance, a bad model)
    OVSolveOptimal = 1,     // proven optimal
    OVSolveGapReached = 2,  // stopped within the relative or absolute gap asked for
    OVSolveTimeLimit = 3,   // stopped at the time limit
    OVSolveStopped = 4,     // stopped by the progress callback (or an exception it threw)
    OVSolveInfeasible = 5,  // proven to have no solution
    OVSolveUnbounded = 6,   // the objective can grow without end
    OVSolveFailed = 7,      // the engine failed; the failure line is on the standard error stream
    OVSolveNodeLimit = 8    // stopped at the node limit (OVSolveLimits)
};

// What the progress callback is told. Objective and bound are those of the original problem
// (a maximization); the bound is a whole number in the integer variant.
struct OVSolveProgress {
    double m_dSeconds;    // wall clock since the solve began
    int m_nHasSolution;   // 1 when m_dObjective holds a solution's objective, 0 otherwise
    double m_dObjective;  // the best objective found so far (0 without a solution)
    double m_dBound;      // no solution has an objective above it
    long long m_nNodes;   // search nodes done (0 in the continuous variant)
};

// Called from the solving thread (with m_nThreads above 1, from any thread of the search, one call
// at a time) at most every m_nProgressInterval milliseconds, and once more when the solve ends. A
// result other than 0 asks the solve to stop at the next chance; so does an exception, which the
// library catches.
typedef int (*OVSolveProgressFunction)(const OVSolveProgress* progress, void* hostData);

// Layout frozen (see above).
struct OVSolveOptions {
    // Wall-clock seconds for the whole call; 0 or less means no limit.
    double m_dTimeLimit = 0.0;
    // The integer search stops once (bound - objective) <= m_dRelativeGap * max(1, |objective|)
    // or <= m_dAbsoluteGap. 0 means: only a proof of optimality ends it.
    double m_dRelativeGap = 0.0;
    double m_dAbsoluteGap = 0.0;
    // The progress callback and the pointer it is handed back; null for none.
    OVSolveProgressFunction m_pProgress = nullptr;
    void* m_pHostData = nullptr;
    // Least milliseconds between two progress calls.
    int m_nProgressInterval = 1000;
    // Threads that work at once for the integer search (0 or 1: one, and the progress function is
    // called from the calling thread). The searches of each round run side by side, the search at
    // the bound on CBC's deterministic threads (1.5 per thread asked for, as they wait for each
    // other at every batch of nodes), and node budgets, not the clock, fix the rounds: a solve
    // that ends without a limit gives the same values, bound and nodes every time with the same
    // m_nThreads (from two on the rounds depend on their number).
    int m_nThreads = 1;
};

// How a solve ended, filled by the overloads that take it. Layout frozen (see above).
struct OVSolveReport {
    OVSolveOutcome m_eOutcome = OVSolveNotRun;
    // 1 when the solve delivered values (they are then in the solution vector), 0 otherwise.
    int m_nHasSolution = 0;
    // The objective of the values delivered (0 without a solution).
    double m_dObjective = 0.0;
    // No solution has an objective above this (the integer variant's is a whole number); +infinity
    // when nothing is proven (unbounded, failed, or stopped before the first bound), -infinity
    // when the problem is infeasible.
    double m_dBound = 0.0;
    // (bound - objective) / max(1, |objective|); 0 when proven optimal, +infinity without a
    // solution or a finite bound.
    double m_dGap = 0.0;
    double m_dSeconds = 0.0;  // wall clock of the whole call
    long long m_nNodes = 0;   // search nodes (0 in the continuous variant)
};

// Limits beyond OVSolveOptions. Fields are only ever appended: m_nSize tells the library which of
// them the host's header has (the others take their defaults), so keep its default.
struct OVSolveLimits {
    unsigned m_nSize = sizeof(OVSolveLimits);
    // The most search nodes of the integer search (those that OVSolveReport::m_nNodes counts);
    // 0 or less means no limit. Unlike the time limit it depends on no clock: the same model,
    // options and limit give the same solution, bound and nodes on any load.
    long long m_nNodeLimit = 0;
};

#endif
