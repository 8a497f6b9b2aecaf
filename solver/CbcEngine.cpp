// The integer variant on CBC, with CLP solving the linear relaxations through OsiClp.
//
// The search is CBC's own default (CbcMain0/CbcMain1 with "-solve": preprocessing, the default cut
// generators and heuristics, strong branching). Driving CbcModel directly with the same kinds of
// generators, heuristics and CbcStrategyDefault was measured against it: 0.3x its time on the test
// model and the sensor 500 x 500 instance, but 2.7x on the dense 1000 x 1000 instance, where CBC's
// own feasibility pump settings find the optimum at the root. The default is kept.
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <CoinError.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Engines.h"
#include "SilentHandler.h"

namespace orvanta_solver {

namespace {

// Debian's CBC is built without its thread-safe option: CbcMain0 and CbcMain1 keep process-wide
// state (the argument parser, parameter buffers) that two calls at once would share. This lock
// guards exactly those calls; the build, the load and the reading of the values run in parallel.
std::mutex& CbcMainLock() {
    static std::mutex lock;
    return lock;
}

int NoCallback(CbcModel*, int) { return 0; }

constexpr double kIntegerBound = std::numeric_limits<int>::max();

// The engine's objects keep their own copies of a handler's settings, so every one is set, and
// again after CbcMain0, which resets the model's.
void Silence(CbcModel& model, SilentHandler& silent) {
    model.passInMessageHandler(&silent);
    model.setLogLevel(0);
    model.solver()->passInMessageHandler(&silent);
    model.solver()->setHintParam(OsiDoReducePrint, true, OsiHintTry);
}

// Every setting of the integer search lives here: CBC's command-line default, silent.
void RunDefaultSearch(CbcModel& model, SilentHandler& silent) {
    const char* arguments[] = {"orvanta", "-log", "0", "-slog", "0", "-solve", "-quit"};
    const int count = static_cast<int>(sizeof arguments / sizeof arguments[0]);
    const std::lock_guard<std::mutex> guard(CbcMainLock());
    CbcSolverUsefulData data;
    CbcMain0(model, data);
    Silence(model, silent);
    CbcMain1(count, arguments, model, NoCallback, data);
}

}  // namespace

EngineResult SolveInteger(const PackingProblem& problem) {
    const size_t columns = static_cast<size_t>(problem.columns);
    std::vector<double> upper(columns);
    for (size_t j = 0; j < columns; ++j)
        upper[j] = std::min(problem.columnUpper[j], kIntegerBound);
    // Without rows left the bounds, whole numbers, are the optimum.
    if (problem.rows == 0) {
        EngineResult result;
        result.status = SolveStatus::kOptimal;
        result.values = upper;
        return result;
    }
    try {
        SilentHandler silent;  // outlives the engine objects, which only borrow it
        OsiClpSolverInterface solver;
        solver.passInMessageHandler(&silent);
        solver.setHintParam(OsiDoReducePrint, true, OsiHintTry);

        const std::vector<double> ones(static_cast<size_t>(problem.NonZeros()), 1.0);
        const std::vector<double> lower(columns, 0.0);
        const std::vector<double> objective(columns, 1.0);
        solver.loadProblem(problem.columns, problem.rows, problem.columnStarts.data(),
                           problem.rowIndices.data(), ones.data(), lower.data(), upper.data(),
                           objective.data(), nullptr, problem.rowUpper.data());
        solver.setObjSense(-1.0);
        for (int j = 0; j < problem.columns; ++j) solver.setInteger(j);

        // The model works on its own copy of the solver.
        std::unique_ptr<CbcModel> owner(new CbcModel(solver));
        CbcModel& model = *owner;
        Silence(model, silent);
        try {
            RunDefaultSearch(model, silent);
        } catch (...) {
            // A failure inside CBC's search (an allocation, say) can leave its objects half
            // copied, and destroying them then frees blocks twice and aborts the process. The
            // model is left behind instead: its memory is lost, the host is not.
            static_cast<void>(owner.release());
            throw;
        }

        EngineResult result;
        result.status = MapEngineStatus(Engine::kCbc, model.status(), model.secondaryStatus());
        const double* best = model.bestSolution();
        if (best != nullptr && model.getNumCols() == problem.columns)
            result.values.assign(best, best + problem.columns);
        return result;
    } catch (const CoinError& error) {
        throw SolverError("CBC: " + error.className() + "::" + error.methodName() + ": " +
                          error.message());
    }
}

}  // namespace orvanta_solver
