// The solving facade against the bare engine, on the seeded instances of Instances.h.
//
// For each instance, in one run and interleaved so that the machine's load hits all alike:
//   facade   CalcFloatSolution / CalcIntSolution from a filled model to a filled vector;
//   floor    the engine called directly on the same sparse matrix, prebuilt outside the timing:
//            ClpSimplex load + dual(), primal(), initialSolve() (default presolve) and barrier()
//            for the continuous variant, CBC's own command-line default (CbcMain0/CbcMain1 with
//            "-solve") for the integer variant.
// Times are the minimum over the repetitions. A third table times the model scan and the build of
// the column-major matrix alone.
//
// Usage: bench_solver [--float] [--int] [--build] [--only=name,name] [--skip=name,...] [--seconds=S]
//        [--barrier-limit=S (0: skip barrier)] [--no-presolve (skip initialSolve)]
// (no mode flag runs all three).
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <ClpSimplex.hpp>
#include <OsiClpSolverInterface.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Instances.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"
// The solver component's scan and build (linked in: the library does not export it).
#include "PackingProblem.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The whole model as a column-major matrix, every row kept: what a host would hand the engine.
struct Matrix {
    int rows = 0, columns = 0;
    std::vector<int> columnStarts, rowIndices;
    std::vector<double> rowUpper;
    int NonZeros() const { return static_cast<int>(rowIndices.size()); }
};

struct Sparse {
    Matrix problem;
    std::vector<double> ones, objective;
};

Sparse MakeSparse(OVMathModel& model) {
    Sparse sparse;
    Matrix& m = sparse.problem;
    m.rows = model.GetNbOfRows();
    m.columns = model.GetNbOfColumns();
    m.columnStarts.push_back(0);
    for (int j = 0; j < m.columns; ++j) {
        for (int i = 0; i < m.rows; ++i)
            if (model.GetMatrixValue(i, j) == 1) m.rowIndices.push_back(i);
        m.columnStarts.push_back(m.NonZeros());
    }
    for (int i = 0; i < m.rows; ++i) m.rowUpper.push_back(model.GetRightPartValue(i));
    sparse.ones.assign(static_cast<size_t>(m.NonZeros()), 1.0);
    sparse.objective.assign(static_cast<size_t>(m.columns), 1.0);
    return sparse;
}

enum class Algorithm { kDual, kPrimal, kInitialSolve, kBarrier };
const char* const kAlgorithmNames[] = {"dual", "primal", "initialSolve", "barrier"};

// The floor of the continuous variant: load and solve, nothing else. Returns the objective.
double ClpFloor(const Sparse& s, Algorithm algorithm) {
    ClpSimplex simplex;
    simplex.setLogLevel(0);
    simplex.loadProblem(s.problem.columns, s.problem.rows, s.problem.columnStarts.data(),
                        s.problem.rowIndices.data(), s.ones.data(), nullptr, nullptr,
                        s.objective.data(), nullptr, s.problem.rowUpper.data());
    simplex.setOptimizationDirection(-1.0);
    switch (algorithm) {
        case Algorithm::kDual: simplex.dual(); break;
        case Algorithm::kPrimal: simplex.primal(); break;
        case Algorithm::kInitialSolve: simplex.initialSolve(); break;
        case Algorithm::kBarrier: simplex.barrier(); break;
    }
    return simplex.status() == 0 ? simplex.objectiveValue() : std::nan("");
}

int NoCallback(CbcModel*, int) { return 0; }

// The floor of the integer variant: CBC's command line default on the same matrix.
double CbcFloor(const Sparse& s, bool* proven) {
    OsiClpSolverInterface solver;
    solver.messageHandler()->setLogLevel(0);
    solver.getModelPtr()->setLogLevel(0);
    const size_t columns = static_cast<size_t>(s.problem.columns);
    const std::vector<double> lower(columns, 0.0), upper(columns, std::numeric_limits<int>::max());
    solver.loadProblem(s.problem.columns, s.problem.rows, s.problem.columnStarts.data(),
                       s.problem.rowIndices.data(), s.ones.data(), lower.data(), upper.data(),
                       s.objective.data(), nullptr, s.problem.rowUpper.data());
    solver.setObjSense(-1.0);
    for (int j = 0; j < s.problem.columns; ++j) solver.setInteger(j);
    CbcModel model(solver);
    model.setLogLevel(0);
    CbcSolverUsefulData data;
    CbcMain0(model, data);
    model.setLogLevel(0);
    const char* argv[] = {"bench_solver", "-log", "0", "-solve", "-quit"};
    CbcMain1(5, argv, model, NoCallback, data);
    *proven = model.isProvenOptimal();
    return model.getObjValue();
}

// Barrier with its crossover aborts the process on some of these models (CLP prints "primal off to
// infinity" and calls abort()), and it is far slower than the simplex everywhere, so it runs once,
// in a child process with a time limit. Returns the seconds, -1 for an abort, -2 for the time limit.
double TimeBarrierInChild(const Sparse& sparse, unsigned limitSeconds) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        alarm(limitSeconds);
        // CLP's crossover prints before it aborts; that line is not part of the table.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(1);
        const double seconds = Seconds([&] { ClpFloor(sparse, Algorithm::kBarrier); });
        if (write(channel[1], &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    double seconds = 0;
    const bool got = read(channel[0], &seconds, sizeof seconds) == static_cast<ssize_t>(sizeof seconds);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got) return seconds;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? -2 : -1;
}

std::string BarrierText(double seconds) {
    if (seconds == -1) return "abort";
    if (seconds == -2) return "timeout";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds * 1e3);
    return text;
}

struct Options {
    bool runFloat = false, runInt = false, runBuild = false;
    std::vector<std::string> only, skip;
    double seconds = 2.0;
    unsigned barrierLimit = 60;
    bool noPresolve = false;
};

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) names.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

bool Selected(const Options& options, const std::string& name) {
    if (std::find(options.skip.begin(), options.skip.end(), name) != options.skip.end()) return false;
    return options.only.empty() ||
           std::find(options.only.begin(), options.only.end(), name) != options.only.end();
}

// Runs every candidate once per round, in turn, until the budget is spent (at least one round) and
// keeps the minimum of each.
std::vector<double> Race(const std::vector<std::function<void()>>& candidates, double budget) {
    std::vector<double> best(candidates.size(), std::numeric_limits<double>::infinity());
    const Clock::time_point start = Clock::now();
    // At least two rounds, the second in the reverse order, so that no candidate alone pays for
    // the first touch of the memory that all of them use.
    for (int round = 0; round < 200; ++round) {
        for (size_t k = 0; k < candidates.size(); ++k) {
            const size_t c = round % 2 == 0 ? k : candidates.size() - 1 - k;
            best[c] = std::min(best[c], Seconds(candidates[c]));
        }
        if (round >= 1 && std::chrono::duration<double>(Clock::now() - start).count() > budget) break;
    }
    return best;
}

void RunFloat(const Options& options) {
    std::printf("continuous: times in ms (minimum of the rounds), ratio = facade / fastest floor\n");
    std::printf("%-18s %10s %10s %10s %12s %10s %8s  %s\n", "instance", "facade", "dual", "primal",
                "initialSolve", "barrier", "ratio", "objective (facade | floor)");
    for (const bench::Instance& instance : bench::ContinuousInstances()) {
        if (!Selected(options, instance.name)) continue;
        OVMathModel model;
        instance.fill(model);
        const Sparse sparse = MakeSparse(model);
        double facadeObjective = 0, floorObjective = 0;
        std::vector<std::function<void()>> candidates;
        candidates.push_back([&] {
            OVFloatSolution solution;
            Orvanta().CalcFloatSolution(model, solution);
            facadeObjective = solution.m_dObjective;
        });
        for (int a = 0; a < 3; ++a) {
            if (a == 2 && options.noPresolve) continue;
            candidates.push_back([&, a] {
                const double objective = ClpFloor(sparse, static_cast<Algorithm>(a));
                if (a == 0) floorObjective = objective;
            });
        }
        std::vector<double> t = Race(candidates, options.seconds);
        if (options.noPresolve) t.push_back(std::nan(""));
        const double barrier =
            options.barrierLimit == 0 ? -2 : TimeBarrierInChild(sparse, options.barrierLimit);
        double floor = std::min(t[1], t[2]);
        if (!std::isnan(t[3])) floor = std::min(floor, t[3]);
        if (barrier > 0) floor = std::min(floor, barrier);
        std::printf("%-18s %10.3f %10.3f %10.3f %12.3f %10s %8.3f  %.6f | %.6f\n",
                    instance.name.c_str(), t[0] * 1e3, t[1] * 1e3, t[2] * 1e3, t[3] * 1e3,
                    BarrierText(barrier).c_str(), t[0] / floor, facadeObjective, floorObjective);
        std::fflush(stdout);
    }
}

void RunInt(const Options& options) {
    std::printf("integer: times in ms (minimum of the rounds), ratio = facade / CbcMain1 default\n");
    std::printf("%-18s %10s %10s %8s  %s\n", "instance", "facade", "CbcMain1", "ratio",
                "objective (facade status | floor proven)");
    for (const bench::Instance& instance : bench::IntegerInstances()) {
        if (!Selected(options, instance.name)) continue;
        OVMathModel model;
        instance.fill(model);
        const Sparse sparse = MakeSparse(model);
        int facadeObjective = 0, facadeStatus = 0;
        double floorObjective = 0;
        bool proven = false;
        const std::vector<std::function<void()>> candidates = {
            [&] {
                OVIntSolution solution;
                Orvanta().CalcIntSolution(model, solution);
                facadeObjective = solution.m_nObjective;
                facadeStatus = solution.m_nStatus;
            },
            [&] { floorObjective = CbcFloor(sparse, &proven); },
        };
        const std::vector<double> t = Race(candidates, options.seconds);
        std::printf("%-18s %10.3f %10.3f %8.3f  %d (%d) | %.0f (%s)\n", instance.name.c_str(),
                    t[0] * 1e3, t[1] * 1e3, t[0] / t[1], facadeObjective, facadeStatus,
                    floorObjective, proven ? "proven" : "not proven");
        std::fflush(stdout);
    }
}

void RunBuild(const Options& options) {
    std::printf("model scan + column-major build, single thread: ms (minimum of the rounds)\n");
    std::vector<bench::Instance> instances = bench::ContinuousInstances();
    for (const bench::Instance& instance : instances) {
        if (!Selected(options, instance.name)) continue;
        OVMathModel model;
        instance.fill(model);
        long long nonZeros = 0;
        const std::vector<double> t = Race(
            {[&] { nonZeros = orvanta_solver::BuildPackingProblem(model).NonZeros(); }},
            options.seconds);
        std::printf("%-18s %10.3f ms  %lld non-zeros\n", instance.name.c_str(), t[0] * 1e3,
                    nonZeros);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--float") options.runFloat = true;
        else if (arg == "--int") options.runInt = true;
        else if (arg == "--build") options.runBuild = true;
        else if (arg.rfind("--only=", 0) == 0) options.only = SplitList(arg.substr(7));
        else if (arg.rfind("--skip=", 0) == 0) options.skip = SplitList(arg.substr(7));
        else if (arg.rfind("--barrier-limit=", 0) == 0)
            options.barrierLimit = static_cast<unsigned>(std::stoul(arg.substr(16)));
        else if (arg == "--no-presolve") options.noPresolve = true;
        else if (arg.rfind("--seconds=", 0) == 0) options.seconds = std::stod(arg.substr(10));
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (!options.runFloat && !options.runInt && !options.runBuild)
        options.runFloat = options.runInt = options.runBuild = true;
    if (options.runBuild) RunBuild(options);
    if (options.runFloat) RunFloat(options);
    if (options.runInt) RunInt(options);
    return 0;
}
