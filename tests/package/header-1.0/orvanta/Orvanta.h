// Orvanta: the solving facade. Turns an OVMathModel into a linear (CalcFloatSolution) or integer
// (CalcIntSolution) packing problem, solves it and fills the solution vector: one value per column,
// in column order, and the vector's own objective. The facade holds no state; every call builds and
// releases its own solver. Failures are reported as one line on the standard error stream and leave
// the vector as it was; both members always return 0.
//
// Concurrency: the library takes no lock and keeps no state between calls, so solves on different
// threads, each with its own model and vector, run in parallel and give the same results as one
// after the other. Only the standard error stream is shared. One integer solve may itself use
// several threads (OVSolveOptions::m_nThreads), with the same values every time for that count.
//
// Memory: when an allocation fails inside the integer search itself, the engine's objects of that
// solve may be half built, and freeing them could corrupt the heap; they are left unfreed (the call
// still reports the failure and returns). Every other failure frees everything.
#ifndef ORVANTA_ORVANTA_H
#define ORVANTA_ORVANTA_H

#include "OVExport.h"
#include "OVFloatSolution.h"
#include "OVIntSolution.h"
#include "OVMathModel.h"
#include "OVSolve.h"

class ORVANTA_API Orvanta {
public:
    Orvanta();
    Orvanta(const Orvanta& other);
    ~Orvanta();
    Orvanta& operator=(const Orvanta& other);

    int CalcFloatSolution(OVMathModel& model, OVFloatSolution& solution);
    int CalcIntSolution(OVMathModel& model, OVIntSolution& solution);
    // The same solves bounded and watched by the options (OVSolve.h); the report says how the
    // solve ended. With default options they give what the plain members give. A limit that ends
    // the integer search with a solution stores it with m_nStatus 2; the continuous variant heeds
    // the time limit and the callback's stop, and stores values only when they are optimal.
    int CalcFloatSolution(OVMathModel& model, OVFloatSolution& solution,
                          const OVSolveOptions& options);
    int CalcFloatSolution(OVMathModel& model, OVFloatSolution& solution,
                          const OVSolveOptions& options, OVSolveReport& report);
    int CalcIntSolution(OVMathModel& model, OVIntSolution& solution,
                        const OVSolveOptions& options);
    int CalcIntSolution(OVMathModel& model, OVIntSolution& solution,
                        const OVSolveOptions& options, OVSolveReport& report);
    int out();
};

#endif
