// Integer packing problems: time to a proven optimum (or the best objective and bound at a time cap)
// of CBC's default strategy run directly in this process, of the cbc command line on an MPS file of
// the same problem (single-threaded and with threads), of CbcModel driven directly with the options
// that the packing structure suggests, and of the Orvanta facade.
//
//   bench_mip [--instance NAME]... [--cap SECONDS] [--runs N] [--methods M,M,...] [--facade]
//             [--once-at-cap] [--cbc PATH] [--verbose] [--list]
//
// NAME is one of --list, or FAMILY-SIZE@SEED (sensor, dense, setpack) for the same family at another
// seed. --once-at-cap: a method whose first run ends at the cap is not repeated (saves the cap twice).
//
// Methods (each one cell of the table line of an instance):
//   main          CbcMain0 + CbcMain1 with "-solve", as the cbc command line runs it (its default
//                 strategy: preprocessing, cuts, heuristics), single-threaded, on the loaded matrix.
//   main+ARG...   the same with extra command-line options: t4 ("-threads 4"), t4d ("-threads 104",
//                 4 threads, deterministic), inc ("-increment 0.999"), nopre ("-preprocess off"),
//                 nopresolve ("-presolve off"), nocuts, nogomory, notwomir, cliqueonly (cut
//                 generators off but clique), noheur, t8d ("-threads 108"), log, ub (column upper
//                 bound = least right part of its rows), start (the library's floor-and-fill
//                 incumbent as a MIP start), dive (the library's diving incumbent as a MIP start),
//                 divex (the diving incumbent only for the early end below, not handed to CBC).
//                 Both incumbents are the shipped code of solver/PackingSearch.h. With a start, an
//                 incumbent of value floor(LP optimum) is optimal and CBC is not run.
//   cli, cli4, cli4d   the cbc program on an MPS file written here: no threads, "-threads 4",
//                 "-threads 104". Timed as a whole (process start, MPS read, solve).
//   model+OPT...  CbcModel with CbcStrategyDefault (the default cut generators and heuristics) and
//                 options: pre (CglPreProcess through the strategy), inc (cutoff increment 0.999),
//                 start (floor-and-fill starting incumbent), dive (diving incumbent), reduce (drop empty and dominated rows,
//                 merge duplicate columns before loading), t4 / t4d (4 threads, opportunistic /
//                 deterministic), fp (feasibility pump and RINS added), lppre (CLP presolve in the
//                 root LP, off otherwise). Elapsed time for the cap.
//   probe         the LP optimum, the floor-and-fill and the diving incumbent, what reduce finds.
//   recipe        main+dive+nocuts+inc, the settings of bench/mip/RECIPE.md.
//   facade        Orvanta().CalcIntSolution from the filled model, in a child process killed at
//                 the cap (the library itself has no time limit). The
//                 time is the child's own, from the call to the filled vector.
//
// The table goes to standard output; while a solve runs, file descriptor 1 is sent to /dev/null
// (unless --verbose), since the engine prints through C stdio.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "CbcHeuristicFPump.hpp"
#include "CbcHeuristicRINS.hpp"
#include "CbcModel.hpp"
#include "CbcSolver.hpp"
#include "CbcStrategy.hpp"
#include "CoinPackedMatrix.hpp"
#include "Instances.h"
#include "OsiClpSolverInterface.hpp"
#include "PackingProblem.h"
#include "PackingSearch.h"
#include "orvanta/Orvanta.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Fixed(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return buffer;
}

// The packing problem in the solver layer's column-major form, every row of the model kept (what a
// host would hand the engine): column j holds rows rowIndices[columnStarts[j] ..
// columnStarts[j+1]-1]; every coefficient and objective coefficient is 1 (maximize).
using Problem = orvanta_solver::PackingProblem;

constexpr double kIntBound = 2147483647.0;

Problem BuildProblem(OVMathModel& model) {
    Problem p;
    p.rows = model.GetNbOfRows();
    p.columns = model.GetNbOfColumns();
    p.rowUpper.resize(static_cast<size_t>(p.rows));
    for (int i = 0; i < p.rows; ++i) p.rowUpper[i] = model.GetRightPartValue(i);
    p.columnStarts.assign(static_cast<size_t>(p.columns) + 1, 0);
    p.columnUpper.assign(static_cast<size_t>(p.columns), kIntBound);
    for (int j = 0; j < p.columns; ++j) {
        for (int i = 0; i < p.rows; ++i)
            if (model.m_ppMatrix[i] != nullptr && model.m_ppMatrix[i][j] == 1)
                p.rowIndices.push_back(i);
        p.columnStarts[j + 1] = static_cast<int>(p.rowIndices.size());
    }
    return p;
}

// What "reduce" removed, and how to map a reduced solution back.
struct Reduction {
    int emptyRows = 0;
    int dominatedRows = 0;
    int duplicateColumns = 0;
    // representative[j]: the column of the reduced problem that carries column j, or -1 when
    // column j is a duplicate (its value is carried by its representative).
    std::vector<int> representative;
};

// Empty rows constrain nothing. Row i is implied by row k when every column of row i is also in row
// k and b(k) <= b(i); of identical rows with the same right part the first is kept. Identical
// columns are interchangeable in a packing problem: one variable carries their sum.
Problem Reduce(const Problem& p, Reduction& r) {
    std::vector<std::vector<int>> rowColumns(static_cast<size_t>(p.rows));
    for (int j = 0; j < p.columns; ++j)
        for (int k = p.columnStarts[j]; k < p.columnStarts[j + 1]; ++k) rowColumns[p.rowIndices[k]].push_back(j);
    std::vector<char> keepRow(static_cast<size_t>(p.rows), 1);
    for (int i = 0; i < p.rows; ++i) {
        const std::vector<int>& mine = rowColumns[i];
        if (mine.empty()) {
            keepRow[i] = 0;
            ++r.emptyRows;
            continue;
        }
        const int first = mine.front();
        for (int k = p.columnStarts[first]; k < p.columnStarts[first + 1] && keepRow[i]; ++k) {
            const int other = p.rowIndices[k];
            if (other == i || !keepRow[other]) continue;
            const std::vector<int>& theirs = rowColumns[other];
            if (theirs.size() < mine.size() || p.rowUpper[other] > p.rowUpper[i]) continue;
            if (theirs.size() == mine.size() && p.rowUpper[other] == p.rowUpper[i] && other > i)
                continue;
            if (std::includes(theirs.begin(), theirs.end(), mine.begin(), mine.end())) {
                keepRow[i] = 0;
                ++r.dominatedRows;
            }
        }
    }
    std::vector<int> newRow(static_cast<size_t>(p.rows), -1);
    Problem q;
    for (int i = 0; i < p.rows; ++i) {
        if (!keepRow[i]) continue;
        newRow[i] = q.rows++;
        q.rowUpper.push_back(p.rowUpper[i]);
    }
    std::map<std::vector<int>, int> seen;
    r.representative.assign(static_cast<size_t>(p.columns), -1);
    q.columnStarts.push_back(0);
    for (int j = 0; j < p.columns; ++j) {
        std::vector<int> column;
        for (int k = p.columnStarts[j]; k < p.columnStarts[j + 1]; ++k)
            if (newRow[p.rowIndices[k]] >= 0) column.push_back(newRow[p.rowIndices[k]]);
        // Columns left without rows stay apart: each is unbounded on its own.
        if (!column.empty() && seen.count(column) != 0) {
            ++r.duplicateColumns;
            continue;
        }
        if (!column.empty()) seen.emplace(column, q.columns);
        r.representative[j] = q.columns++;
        q.columnUpper.push_back(kIntBound);
        q.rowIndices.insert(q.rowIndices.end(), column.begin(), column.end());
        q.columnStarts.push_back(static_cast<int>(q.rowIndices.size()));
    }
    return q;
}

void Silence(OsiClpSolverInterface& solver) {
    solver.messageHandler()->setLogLevel(0);
    solver.getModelPtr()->messageHandler()->setLogLevel(0);
}

// minimize = true loads "minimize -sum x" (the form written to the MPS file), else "maximize sum x".
// tightBounds: a column's upper bound is the least right part of its rows instead of 2147483647.
std::unique_ptr<OsiClpSolverInterface> Load(const Problem& p, bool minimize,
                                            bool tightBounds = false) {
    auto solver = std::make_unique<OsiClpSolverInterface>();
    const std::vector<double> elements(p.rowIndices.size(), 1.0);
    std::vector<int> lengths(static_cast<size_t>(p.columns));
    for (int j = 0; j < p.columns; ++j) lengths[j] = p.columnStarts[j + 1] - p.columnStarts[j];
    CoinPackedMatrix matrix(true, p.rows, p.columns, static_cast<CoinBigIndex>(p.rowIndices.size()),
                            elements.data(), p.rowIndices.data(), p.columnStarts.data(), lengths.data());
    const std::vector<double> columnLower(static_cast<size_t>(p.columns), 0.0);
    std::vector<double> columnUpper(p.columnUpper);
    if (tightBounds)
        for (int j = 0; j < p.columns; ++j)
            for (int k = p.columnStarts[j]; k < p.columnStarts[j + 1]; ++k)
                columnUpper[j] = std::min(columnUpper[j], p.rowUpper[p.rowIndices[k]]);
    const std::vector<double> objective(static_cast<size_t>(p.columns), minimize ? -1.0 : 1.0);
    const std::vector<double> rowLower(static_cast<size_t>(p.rows), -COIN_DBL_MAX);
    solver->loadProblem(matrix, columnLower.data(), columnUpper.data(), objective.data(),
                        rowLower.data(), p.rowUpper.data());
    solver->setObjSense(minimize ? 1.0 : -1.0);
    for (int j = 0; j < p.columns; ++j) solver->setInteger(j);
    Silence(*solver);
    return solver;
}

struct Result {
    bool optimal = false;
    bool haveSolution = false;
    double objective = 0;  // of the packing problem (maximize)
    double bound = 0;      // best bound (maximize sense), when known
    double seconds = 0;
    double nodes = -1;
    std::vector<long> values;  // rounded, one per original column
    std::string note;
};

std::vector<long> RoundValues(const double* x, int n) {
    std::vector<long> v(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) v[j] = std::lround(x[j]);
    return v;
}

// ---- CbcMain1 ----

// The starting incumbent (kind 1 floor-and-fill, 2 dive) of the solved LP, and whether it is
// already optimal: the objective is integral, so floor(LP optimum) bounds every solution.
struct Start {
    std::vector<double> x;
    double objective = 0;
    bool optimal = false;
    std::string note;
};

Start MakeStart(const Problem& p, const OsiClpSolverInterface& lp, int kind) {
    Start s;
    if (kind >= 2) {
        const std::unique_ptr<OsiSolverInterface> diving(lp.clone());
        s.x = orvanta_solver::Dive(p, *diving);
    } else {
        s.x = orvanta_solver::FloorAndFill(p, lp.getColSolution());
    }
    s.objective = std::accumulate(s.x.begin(), s.x.end(), 0.0);
    s.optimal = s.objective >= std::floor(lp.getObjValue() + 1e-6);
    s.note = std::string(kind >= 2 ? "dive " : "start ") + Fixed(s.objective, 0) +
             (s.optimal ? " = floor(lp)" : "");
    return s;
}

Result FromStart(const Start& s, Clock::time_point t0) {
    Result r;
    r.optimal = true;
    r.haveSolution = true;
    r.values = RoundValues(s.x.data(), static_cast<int>(s.x.size()));
    r.objective = s.objective;
    r.bound = s.objective;
    r.nodes = 0;
    r.seconds = SecondsSince(t0);
    r.note = s.note;
    return r;
}

// start: the floor-and-fill incumbent is handed over as a MIP start (by column name, the way the
// cbc program's -mips option takes it, so it survives preprocessing).
Result RunCbcMain(const Problem& p, double cap, const std::vector<std::string>& extra, int start,
                  bool tightBounds) {
    Result r;
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<OsiClpSolverInterface> solver = Load(p, false, tightBounds);
    std::vector<std::pair<std::string, double>> mipStart;
    if (start != 0) {
        solver->setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
        solver->initialSolve();
        const Start s = MakeStart(p, *solver, start);
        if (s.optimal) return FromStart(s, t0);
        if (start != 3)
            for (int j = 0; j < p.columns; ++j)
                mipStart.emplace_back(solver->getColName(j), s.x[j]);
        r.note = s.note;
    }
    CbcModel model(*solver);
    if (!mipStart.empty()) model.setMIPStart(mipStart);
    CbcSolverUsefulData data;
    CbcMain0(model, data);
    std::vector<std::string> args = {"bench_mip", "-log", "0", "-slog", "0", "-timeMode", "elapsed",
                                     "-sec", std::to_string(cap)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-solve");
    args.push_back("-quit");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    CbcMain1(static_cast<int>(argv.size()), argv.data(), model, [](CbcModel*, int) { return 0; },
             data);
    r.optimal = model.isProvenOptimal();
    r.haveSolution = model.bestSolution() != nullptr;
    if (r.haveSolution) {
        r.values = RoundValues(model.bestSolution(), p.columns);
        r.objective = std::accumulate(r.values.begin(), r.values.end(), 0.0);
    }
    r.bound = model.getBestPossibleObjValue();
    r.nodes = model.getNodeCount();
    r.seconds = SecondsSince(t0);
    return r;
}

// ---- the cbc program ----

struct TempDir {
    TempDir() {
        char pattern[] = "/tmp/bench_mip.XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~TempDir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

double NumberAfter(const std::string& text, const std::string& label, double fallback) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return fallback;
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

Result RunCommandLine(const Problem& p, const std::string& mps, const std::string& dir,
                      const std::string& cbc, double cap, int threads) {
    Result r;
    const std::string log = dir + "/cbc.log";
    const std::string solution = dir + "/cbc.sol";
    std::remove(solution.c_str());
    std::ostringstream command;
    command << cbc << " '" << mps << "' -timeMode elapsed -sec " << cap;
    if (threads != 0) command << " -threads " << threads;
    command << " -solve -solu '" << solution << "' -quit > '" << log << "' 2>&1";
    const Clock::time_point t0 = Clock::now();
    const int rc = std::system(command.str().c_str());
    r.seconds = SecondsSince(t0);
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string out = text.str();
    if (rc != 0) r.note = "rc " + std::to_string(rc);
    r.optimal = out.find("Result - Optimal solution found") != std::string::npos;
    // The file is "minimize -sum x": objective and bound change sign.
    r.haveSolution = out.find("Objective value:") != std::string::npos;
    r.objective = -NumberAfter(out, "Objective value:", 0);
    r.bound = r.optimal ? r.objective : -NumberAfter(out, "Lower bound:", -r.objective);
    r.nodes = NumberAfter(out, "Enumerated nodes:", -1);
    const double own = NumberAfter(out, "(Wallclock seconds):", -1);
    if (own >= 0) r.note += (r.note.empty() ? "" : " ") + std::string("own ") + std::to_string(own);
    // Solution file: a header line, then "index name value reduced-cost" for non-zero columns.
    std::ifstream sol(solution);
    std::string line;
    if (r.haveSolution && std::getline(sol, line)) {
        r.values.assign(static_cast<size_t>(p.columns), 0);
        int j = 0;
        std::string name;
        double value = 0;
        double cost = 0;
        while (sol >> j >> name >> value >> cost)
            if (j >= 0 && j < p.columns) r.values[j] = std::lround(value);
    }
    return r;
}

// ---- CbcModel driven directly ----

struct ModelOptions {
    bool preprocess = false;
    bool increment = false;
    int start = 0;
    bool reduce = false;
    bool pump = false;
    bool lpPresolve = false;
    int threads = 0;
    bool deterministic = false;
};

Result RunCbcModel(const Problem& original, double cap, const ModelOptions& o) {
    Result r;
    const Clock::time_point t0 = Clock::now();
    Reduction reduction;
    const Problem reduced = o.reduce ? Reduce(original, reduction) : Problem();
    const Problem& p = o.reduce ? reduced : original;
    std::unique_ptr<OsiClpSolverInterface> solver = Load(p, false);
    // CLP's presolve costs seconds on the dense matrices, where the dual simplex alone takes
    // hundredths; "lppre" keeps it for comparison.
    if (!o.lpPresolve) solver->setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
    solver->initialSolve();
    Start start;
    if (o.start != 0 && solver->isProvenOptimal()) {
        start = MakeStart(p, *solver, o.start);
        if (start.optimal && !o.reduce) return FromStart(start, t0);
    }
    CbcModel model(*solver);
    model.setLogLevel(0);
    model.messageHandler()->setLogLevel(0);
    Silence(*dynamic_cast<OsiClpSolverInterface*>(model.solver()));
    CbcStrategyDefault strategy(1, 5, 5);
    strategy.setupPreProcessing(o.preprocess ? 1 : 0);
    model.setStrategy(strategy);
    if (o.pump) {
        CbcHeuristicFPump pump(model);
        model.addHeuristic(&pump);
        CbcHeuristicRINS rins(model);
        model.addHeuristic(&rins);
    }
    model.setUseElapsedTime(true);
    model.setMaximumSeconds(cap);
    if (o.increment) model.setCutoffIncrement(0.999);
    if (o.threads > 0) {
        model.setNumberThreads(o.threads);
        model.setThreadMode(o.deterministic ? 1 : 0);
    }
    // CbcModel minimizes internally: a maximize objective of v is -v there.
    if (!start.x.empty()) model.setBestSolution(start.x.data(), p.columns, -start.objective, true);
    model.branchAndBound();
    r.optimal = model.isProvenOptimal();
    r.haveSolution = model.bestSolution() != nullptr;
    if (r.haveSolution) {
        std::vector<long> v = RoundValues(model.bestSolution(), p.columns);
        if (o.reduce) {
            r.values.assign(static_cast<size_t>(original.columns), 0);
            for (int j = 0; j < original.columns; ++j)
                if (reduction.representative[j] >= 0) r.values[j] = v[reduction.representative[j]];
        } else {
            r.values = v;
        }
        r.objective = std::accumulate(r.values.begin(), r.values.end(), 0.0);
    }
    r.bound = model.getBestPossibleObjValue();
    r.nodes = model.getNodeCount();
    r.seconds = SecondsSince(t0);
    r.note = start.note;
    if (o.reduce)
        r.note += (r.note.empty() ? "" : " ") + std::string("reduced -") +
                  std::to_string(reduction.emptyRows) + "e-" +
                  std::to_string(reduction.dominatedRows) + "d rows -" +
                  std::to_string(reduction.duplicateColumns) + " cols";
    return r;
}

// The LP optimum, the floor of the LP solution, the floor-and-fill incumbent and what "reduce" finds:
// reported in the note, for choosing which options can pay.
Result RunProbe(const Problem& p) {
    Result r;
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<OsiClpSolverInterface> solver = Load(p, false);
    solver->setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
    solver->initialSolve();
    const double lpSeconds = SecondsSince(t0);
    const double* lp = solver->getColSolution();
    double floorSum = 0;
    for (int j = 0; j < p.columns; ++j) floorSum += std::floor(lp[j] + 1e-7);
    const std::vector<double> start = orvanta_solver::FloorAndFill(p, lp);
    r.haveSolution = true;
    r.values = RoundValues(start.data(), p.columns);
    r.objective = std::accumulate(start.begin(), start.end(), 0.0);
    r.bound = solver->getObjValue();
    r.optimal = r.objective >= std::floor(r.bound + 1e-6);
    r.seconds = SecondsSince(t0);
    const Clock::time_point td = Clock::now();
    const std::unique_ptr<OsiSolverInterface> diving(solver->clone());
    const std::vector<double> dive = orvanta_solver::Dive(p, *diving);
    const double diveSeconds = SecondsSince(td);
    Reduction reduction;
    const Clock::time_point t1 = Clock::now();
    Reduce(p, reduction);
    r.note = "fill " + Fixed(r.objective, 0) + ", dive " +
             Fixed(std::accumulate(dive.begin(), dive.end(), 0.0), 0) + " in " +
             Fixed(diveSeconds, 2) + "s, lp " + Fixed(r.bound, 3) + " in " + Fixed(lpSeconds, 2) +
             "s, floor " + Fixed(floorSum, 0) + ", reduce " + std::to_string(reduction.emptyRows) +
             " empty " + std::to_string(reduction.dominatedRows) + " dominated rows " +
             std::to_string(reduction.duplicateColumns) + " duplicate columns in " +
             Fixed(SecondsSince(t1), 2) + "s";
    return r;
}

// ---- the facade ----

// The library sets no time limit, so the facade runs in a child process that is killed at the cap;
// the child hands its vector back through a file.
Result RunFacade(OVMathModel& model, double cap, const std::string& dir) {
    Result r;
    const std::string file = dir + "/facade.txt";
    std::remove(file.c_str());
    const Clock::time_point t0 = Clock::now();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        OVIntSolution solution;
        Orvanta().CalcIntSolution(model, solution);
        const double seconds = SecondsSince(t0);
        std::FILE* out = std::fopen(file.c_str(), "w");
        if (out != nullptr) {
            std::fprintf(out, "%d %d %.6f %d", solution.m_nStatus, solution.m_nObjective, seconds,
                         solution.m_nNbOfValues);
            for (int j = 0; j < solution.m_nNbOfValues; ++j)
                std::fprintf(out, " %d", solution.m_pValues[j]);
            std::fclose(out);
        }
        _exit(0);
    }
    if (child < 0) {
        r.note = "fork failed";
        return r;
    }
    int wstatus = 0;
    while (waitpid(child, &wstatus, WNOHANG) == 0) {
        if (SecondsSince(t0) > cap) {
            kill(child, SIGKILL);
            waitpid(child, &wstatus, 0);
            r.seconds = SecondsSince(t0);
            r.bound = NAN;
            r.note = "killed at the cap";
            return r;
        }
        usleep(2000);
    }
    r.seconds = SecondsSince(t0);
    std::ifstream in(file);
    int status = 0;
    int objective = 0;
    double seconds = 0;
    int count = 0;
    if (in >> status >> objective >> seconds >> count) {
        r.values.resize(static_cast<size_t>(count));
        for (long& v : r.values) in >> v;
        r.haveSolution = count == model.GetNbOfColumns();
        r.optimal = status == 1;
        r.objective = objective;
        r.seconds = seconds;
    }
    r.bound = r.optimal ? r.objective : NAN;
    r.note = "status " + std::to_string(status);
    return r;
}

// ---- output ----

// Sends file descriptor 1 to /dev/null while it lives; the table is written to a saved copy.
class QuietStdout {
public:
    explicit QuietStdout(bool quiet) {
        if (!quiet) return;
        std::fflush(stdout);
        m_saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~QuietStdout() {
        if (m_saved < 0) return;
        std::fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_saved = -1;
};

// "opt 283 12.31s" or "cap 280<=290 300.0s"; with several runs the times are listed and the cell
// says whether every run gave the same values.
std::string Cell(const std::vector<Result>& runs) {
    std::ostringstream cell;
    const Result& first = runs.front();
    bool sameValues = true;
    bool sameObjective = true;
    for (const Result& r : runs) {
        sameValues = sameValues && r.values == first.values;
        sameObjective = sameObjective && r.objective == first.objective;
    }
    cell << (first.optimal ? "opt " : "cap ");
    if (!first.haveSolution) {
        cell << "none";
    } else if (sameObjective) {
        cell << Fixed(first.objective, 0);
    } else {
        for (size_t k = 0; k < runs.size(); ++k)
            cell << (k ? "/" : "") << Fixed(runs[k].objective, 0);
    }
    if (!first.optimal && std::isfinite(first.bound)) cell << "<=" << Fixed(first.bound, 1);
    cell << " ";
    for (size_t k = 0; k < runs.size(); ++k) cell << (k ? "/" : "") << Fixed(runs[k].seconds, 2);
    cell << "s";
    if (runs.size() > 1) cell << (sameValues ? " same" : " DIFF");
    if (!first.note.empty()) cell << " (" << first.note << ")";
    return cell.str();
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// "FAMILY-SIZE@SEED" (sensor, dense, setpack; square): the family of a listed instance at another
// seed, for checking that an option's gain is not the luck of one instance.
bench::Instance SeededInstance(const std::string& name) {
    const size_t at = name.find('@');
    const size_t dash = name.find('-');
    if (at == std::string::npos || dash == std::string::npos || dash > at)
        return bench::FindInstance(name);
    const std::string family = name.substr(0, dash);
    const int size = std::atoi(name.c_str() + dash + 1);
    const std::uint64_t seed = std::strtoull(name.c_str() + at + 1, nullptr, 10);
    bench::Instance instance{name, nullptr};
    if (family == "sensor")
        instance.fill = [=](OVMathModel& m) { bench::MakeSensorNetwork(m, size, size, seed); };
    if (family == "dense")
        instance.fill = [=](OVMathModel& m) { bench::MakeDense(m, size, size, 0.5, 1, 100, seed); };
    if (family == "setpack")
        instance.fill = [=](OVMathModel& m) { bench::MakeSetPacking(m, size, size, 5, 1, 3, seed); };
    if (!instance.fill) throw std::invalid_argument("unknown family: " + name);
    return instance;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_mip [--instance NAME]... [--cap SECONDS] [--runs N] "
                 "[--methods M,M,...] [--facade] [--once-at-cap] [--cbc PATH] [--verbose] "
                 "[--list]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> names;
    double cap = 300;
    int runs = 1;
    std::vector<std::string> methods = {"main", "cli", "cli4"};
    bool verbose = false;
    bool onceAtCap = false;
    bool facade = false;
    std::string cbc = "cbc";
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        const bool hasValue = a + 1 < argc;
        if (arg == "--instance" && hasValue) {
            names.push_back(argv[++a]);
        } else if (arg == "--cap" && hasValue) {
            cap = std::atof(argv[++a]);
        } else if (arg == "--runs" && hasValue) {
            runs = std::max(1, std::atoi(argv[++a]));
        } else if (arg == "--methods" && hasValue) {
            methods = Split(argv[++a], ',');
        } else if (arg == "--facade") {
            facade = true;
        } else if (arg == "--cbc" && hasValue) {
            cbc = argv[++a];
        } else if (arg == "--once-at-cap") {
            onceAtCap = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--list") {
            for (const bench::Instance& i : bench::IntegerInstances()) std::printf("%s\n", i.name.c_str());
            return 0;
        } else {
            return Usage();
        }
    }
    if (facade) methods.push_back("facade");
    std::vector<bench::Instance> instances;
    try {
        if (names.empty()) instances = bench::IntegerInstances();
        for (const std::string& name : names) instances.push_back(SeededInstance(name));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }

    TempDir dir;
    std::printf("# cap %.0f s, %d run(s); cells: status objective[<=bound] seconds\n", cap, runs);
    std::fflush(stdout);
    for (const bench::Instance& instance : instances) {
        OVMathModel model;
        instance.fill(model);
        const Problem problem = BuildProblem(model);
        const std::string mps = dir.path + "/" + instance.name;
        bool mpsWritten = false;
        std::string line = instance.name + " (" + std::to_string(problem.rows) + "x" +
                           std::to_string(problem.columns) + ", " +
                           std::to_string(problem.rowIndices.size()) + " ones)";
        for (const std::string& method : methods) {
            std::vector<Result> results;
            // "recipe": the combination that bench/mip/RECIPE.md describes.
            const std::vector<std::string> parts =
                Split(method == "recipe" ? "main+dive+nocuts+inc" : method, '+');
            for (int run = 0; run < runs; ++run) {
                if (onceAtCap && run == 1 && !results.front().optimal) break;
                QuietStdout quiet(!verbose);
                if (parts[0] == "main") {
                    std::vector<std::string> extra;
                    int start = 0;
                    bool tightBounds = false;
                    for (size_t k = 1; k < parts.size(); ++k) {
                        if (parts[k] == "t4") extra.insert(extra.end(), {"-threads", "4"});
                        if (parts[k] == "t4d") extra.insert(extra.end(), {"-threads", "104"});
                        if (parts[k] == "t8d") extra.insert(extra.end(), {"-threads", "108"});
                        if (parts[k] == "inc") extra.insert(extra.end(), {"-increment", "0.999"});
                        if (parts[k] == "nopre") extra.insert(extra.end(), {"-preprocess", "off"});
                        if (parts[k] == "nopresolve")
                            extra.insert(extra.end(), {"-presolve", "off"});
                        if (parts[k] == "nocuts") extra.insert(extra.end(), {"-cuts", "off"});
                        if (parts[k] == "nogomory")
                            extra.insert(extra.end(), {"-gomoryCuts", "off"});
                        if (parts[k] == "notwomir")
                            extra.insert(extra.end(), {"-twoMirCuts", "off"});
                        if (parts[k] == "cliqueonly")
                            extra.insert(extra.end(), {"-cuts", "off", "-cliqueCuts", "on"});
                        if (parts[k] == "noheur") extra.insert(extra.end(), {"-heur", "off"});
                        if (parts[k] == "log") extra.insert(extra.end(), {"-log", "1"});
                        if (parts[k] == "start") start = 1;
                        if (parts[k] == "dive") start = 2;
                        if (parts[k] == "divex") start = 3;
                        tightBounds = tightBounds || parts[k] == "ub";
                    }
                    results.push_back(RunCbcMain(problem, cap, extra, start, tightBounds));
                } else if (method == "cli" || method == "cli4" || method == "cli4d") {
                    if (!mpsWritten) {
                        Load(problem, true)->writeMps(mps.c_str(), "mps", 1.0);
                        mpsWritten = true;
                    }
                    const int threads = method == "cli" ? 0 : method == "cli4" ? 4 : 104;
                    results.push_back(
                        RunCommandLine(problem, mps + ".mps", dir.path, cbc, cap, threads));
                } else if (parts[0] == "model") {
                    ModelOptions o;
                    for (size_t k = 1; k < parts.size(); ++k) {
                        o.preprocess = o.preprocess || parts[k] == "pre";
                        o.increment = o.increment || parts[k] == "inc";
                        if (parts[k] == "start") o.start = 1;
                        if (parts[k] == "dive") o.start = 2;
                        o.reduce = o.reduce || parts[k] == "reduce";
                        o.pump = o.pump || parts[k] == "fp";
                        o.lpPresolve = o.lpPresolve || parts[k] == "lppre";
                        if (parts[k] == "t4" || parts[k] == "t4d") o.threads = 4;
                        if (parts[k] == "t8d") o.threads = 8;
                        o.deterministic = o.deterministic || parts[k] == "t4d" || parts[k] == "t8d";
                    }
                    results.push_back(RunCbcModel(problem, cap, o));
                } else if (method == "probe") {
                    results.push_back(RunProbe(problem));
                } else if (method == "facade") {
                    results.push_back(RunFacade(model, cap, dir.path));
                } else {
                    std::fprintf(stderr, "unknown method %s\n", method.c_str());
                    return 2;
                }
            }
            line += " | " + method + ": " + Cell(results);
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    return 0;
}
