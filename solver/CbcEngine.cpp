// The integer variant on CBC, with CLP solving the linear relaxations through OsiClp.
//
// Before any search: the LP relaxation, a diving incumbent from it (PackingSearch.h) and a bound
// from its row prices. The objective is a sum of whole numbers, so an incumbent at the floor of the
// bound is optimal and CBC is not run: the dense 1000 x 1000 instance ends there (0.11 to 0.14 s,
// CBC's default 0.8 to 1.2 s), as does every model whose LP solution is integral.
//
// Otherwise CBC's own driver runs (CbcMain0/CbcMain1 with "-solve": preprocessing, heuristics,
// strong branching) from the incumbent as its MIP start, with the cutoff increment of an integral
// objective and without cut generators. Driving CbcModel directly with CbcStrategyDefault was
// slower on the dense family (2.7x on dense 1000 x 1000). The options were measured on ten
// instances (the bench's sensor 500 and dense 2000, four more sensor 500 seeds, dense 1000 and
// 1500 and two set packing 400 seeds; one run each, 120 s cap):
// - without the cut generators (their Gomory and two-MIR rows are dense and slow every node LP):
//   faster on 9 of 10, sensor 500 1.2 s instead of 6.6 s, dense 2000 7.6 s instead of 21 s;
// - the incumbent as MIP start: faster on 5, slower on 3 (at most 1.7x), equal on 2;
// - CBC's deterministic parallel mode ("-threads 104", 4 threads; Debian's CBC has them): slower
//   on 7 of 10 (sensor 500 4.8 s), faster on three (set packing 400: 12.8 and 20 s instead of 20
//   and 51 s); again with 3 runs each under less load: the same values on every run, sensor 500
//   2.1 s (1.3 s without), dense 2000 8.0 to 8.5 s (8.5 to 8.9 s), set packing 400 10 to 11 s
//   (20 s). Not used: four cores for a gain on one family, and the allocation-failure sweep of the
//   tests, which checks that no failure inside the engine ends the host, covers only the search
//   in the calling thread;
// - CBC's preprocessing off: slower on four of the five sensor seeds, but faster on every dense
//   instance (3 runs each: dense 1000 seeds 0.63 s for 0.85 s, dense 1500 3.6 s for 4.4 s, dense
//   2000 6.2 s for 7.6 s), so it is off for dense matrices only (IsDense); its presolve off or
//   depth-first nodes: no change; strong branching off, the feasibility pump off or heuristics
//   off: slower.
// With these settings (bench_mip --runs 3 --facade, next to CBC's default in one process, two
// series): sensor 500 1.2 to 1.4 s instead of 13.9 to 15.0 s, dense 2000 6.0 to 7.1 s instead of
// 19.4 to 21.7 s, dense 1500 3.5 to 3.7 s instead of 10.8 to 11.1 s, the same values every run.
// Sensor 1000 and 2000 and set packing 1000 stay unproven after 300 s, as with CBC's default and
// its command line with or without threads.
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <CoinError.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Engines.h"
#include "PackingSearch.h"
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

// See IsDense.
constexpr double kDenseShare = 0.1;

// The bound is summed in long double from the engine's row prices; its floor is taken after this
// relative allowance for the rounding of the sums.
constexpr double kBoundTolerance = 1e-9;

// The engine's objects keep their own copies of a handler's settings, so every one is set, and
// again after CbcMain0, which resets the model's.
void Silence(CbcModel& model, SilentHandler& silent) {
    model.passInMessageHandler(&silent);
    model.setLogLevel(0);
    model.solver()->passInMessageHandler(&silent);
    model.solver()->setHintParam(OsiDoReducePrint, true, OsiHintTry);
}

// Every setting of the integer search lives here. Two solutions differ by at least 1, so a node
// that cannot beat the incumbent by 0.999 is pruned; no cut generators, and on a dense matrix no
// preprocessing (see the top of the file).
void RunSearch(CbcModel& model, SilentHandler& silent, bool dense) {
    // Fixed arrays: this runs where any failure leaves the model behind (see SolveInteger), so
    // nothing here allocates before CBC does.
    const char* sparse[] = {"orvanta", "-log",  "0",   "-slog",  "0",    "-increment",
                            "0.999",   "-cuts", "off", "-solve", "-quit"};
    const char* denseArguments[] = {"orvanta",  "-log",  "0",          "-slog", "0",
                                    "-increment", "0.999", "-cuts",      "off",   "-preprocess",
                                    "off",        "-solve", "-quit"};
    const char** arguments = dense ? denseArguments : sparse;
    const int count = dense ? static_cast<int>(sizeof denseArguments / sizeof denseArguments[0])
                            : static_cast<int>(sizeof sparse / sizeof sparse[0]);
    const std::lock_guard<std::mutex> guard(CbcMainLock());
    CbcSolverUsefulData data;
    CbcMain0(model, data);
    Silence(model, silent);
    CbcMain1(count, arguments, model, NoCallback, data);
}

// Dense enough that CBC's preprocessing costs more than it saves: more than a tenth of the cells
// of the kept rows are 1s (the dense family holds a half; sensors 2%, set packing 0.5%).
bool IsDense(const PackingProblem& problem) {
    const double cells = static_cast<double>(problem.rows) * static_cast<double>(problem.columns);
    return static_cast<double>(problem.NonZeros()) > kDenseShare * cells;
}

}  // namespace

EngineResult SolveInteger(const PackingProblem& problem) {
    EngineResult result;
    result.values.resize(static_cast<size_t>(problem.columns));
    for (size_t j = 0; j < result.values.size(); ++j)
        result.values[j] = std::min(problem.columnUpper[j], kIntegerBound);
    // A column in no kept row is held by its bound alone and takes it; the search sees only the
    // others (an objective of several times 2147483647 would also swamp the engine's tolerances).
    std::vector<int> kept;
    const PackingProblem search = ColumnsInRows(problem, kIntegerBound, kept);
    if (search.columns == 0) {
        result.status = SolveStatus::kOptimal;
        return result;
    }
    try {
        SilentHandler silent;  // outlives the engine objects, which only borrow it
        OsiClpSolverInterface solver;
        solver.passInMessageHandler(&silent);
        solver.setHintParam(OsiDoReducePrint, true, OsiHintTry);

        const std::vector<double> ones(static_cast<size_t>(search.NonZeros()), 1.0);
        const std::vector<double> lower(static_cast<size_t>(search.columns), 0.0);
        const std::vector<double> objective(static_cast<size_t>(search.columns), 1.0);
        solver.loadProblem(search.columns, search.rows, search.columnStarts.data(),
                           search.rowIndices.data(), ones.data(), lower.data(),
                           search.columnUpper.data(), objective.data(), nullptr,
                           search.rowUpper.data());
        solver.setObjSense(-1.0);

        // The relaxation, and from it an incumbent and a bound. A solution whose objective
        // reaches the floor of the bound is optimal and no search is needed.
        std::vector<double> start;
        solver.setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
        solver.initialSolve();
        if (solver.isProvenOptimal()) {
            const double bound = DualBound(search, solver.getRowPrice());
            std::unique_ptr<OsiSolverInterface> diving(solver.clone());
            start = Dive(search, *diving);
            if (Objective(start) >= std::floor(bound + kBoundTolerance * std::max(1.0, bound))) {
                for (size_t k = 0; k < kept.size(); ++k)
                    result.values[static_cast<size_t>(kept[k])] = start[k];
                result.status = SolveStatus::kOptimal;
                return result;
            }
        }
        for (int j = 0; j < search.columns; ++j) solver.setInteger(j);

        // The model works on its own copy of the solver.
        std::unique_ptr<CbcModel> owner(new CbcModel(solver));
        CbcModel& model = *owner;
        Silence(model, silent);
        if (!start.empty()) {
            // By column name, the form CBC's own driver maps through its preprocessing.
            std::vector<std::pair<std::string, double>> named;
            for (int j = 0; j < search.columns; ++j)
                if (start[static_cast<size_t>(j)] != 0)
                    named.emplace_back(solver.getColName(j), start[static_cast<size_t>(j)]);
            model.setMIPStart(named);
        }
        try {
            RunSearch(model, silent, IsDense(search));
        } catch (...) {
            // A failure inside CBC's search (an allocation, say) can leave its objects half
            // copied, and destroying them then frees blocks twice and aborts the process. The
            // model is left behind instead: its memory is lost, the host is not.
            static_cast<void>(owner.release());
            throw;
        }

        result.status = MapEngineStatus(Engine::kCbc, model.status(), model.secondaryStatus());
        const double* best = model.bestSolution();
        if (best == nullptr || model.getNumCols() != search.columns) {
            result.values.clear();
            return result;
        }
        for (size_t k = 0; k < kept.size(); ++k)
            result.values[static_cast<size_t>(kept[k])] = best[k];
        return result;
    } catch (const CoinError& error) {
        throw SolverError("CBC: " + error.className() + "::" + error.methodName() + ": " +
                          error.message());
    }
}

}  // namespace orvanta_solver
