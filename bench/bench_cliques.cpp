// The cliques of the rows of right part 1 (solver/problem/Cliques.h) as the integer search uses
// them: per instance the LP optimum as given, after the rows are grown into cliques (the time
// includes that LP's solve), and after the rounds of violated cliques at the root, with the rows
// and the time of each step; the cost of the structure alone; and a model's rows for another
// solver.
//
//   bench_cliques lp [--set NAME=VALUE]... NAME...   NAME: any name of bench::FillNamed
//   bench_cliques cost [--runs N] NAME...            least time of building the conflict graph
//                                                    and the strengthened problem
//   bench_cliques rows NAME                          "COLUMNS ROWS", then one line a kept row:
//                                                    its right part and its columns
#include <CoinPackedVector.hpp>
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Cliques.h"
#include "Instances.h"
#include "PackingProblem.h"
#include "SearchSettings.h"
#include "Silence.h"
#include "TreeSearch.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvanta_solver::PackingProblem;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool Load(const std::string& name, PackingProblem& search) {
    OVMathModel model;
    if (!bench::FillNamed(name, model)) {
        std::fprintf(stderr, "unknown instance %s\n", name.c_str());
        return false;
    }
    std::vector<int> kept;
    search = orvanta_solver::ColumnsInRows(orvanta_solver::BuildPackingProblem(model),
                                           std::numeric_limits<int>::max(), kept);
    return true;
}

double Sum(const double* x, int columns) {
    long double sum = 0;
    for (int j = 0; j < columns; ++j) sum += x[j];
    return static_cast<double>(sum);
}

// The LP optimum of a problem, solved as the integer search solves its root.
double SolveLp(const PackingProblem& problem, OsiClpSolverInterface& lp,
               orvanta_solver::SilentHandler& silent) {
    orvanta_solver::Silence(lp, silent);
    orvanta_solver::LoadRelaxation(lp, problem);
    lp.setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
    lp.initialSolve();
    return lp.isProvenOptimal() ? Sum(lp.getColSolution(), problem.columns) : -1;
}

int Lp(const std::vector<std::string>& names, const orvanta_solver::SearchSettings& settings) {
    std::printf("%-22s %6s %6s %10s | %6s %10s %7s | %6s %6s %10s %7s\n", "model", "cols",
                "rows", "LP", "rows", "cliques", "s", "rounds", "rows", "cuts", "s");
    for (const std::string& name : names) {
        PackingProblem given;
        if (!Load(name, given)) return 2;
        orvanta_solver::SilentHandler silent;
        OsiClpSolverInterface plain;
        const double before = SolveLp(given, plain, silent);

        Clock::time_point start = Clock::now();
        const orvanta_solver::ConflictGraph graph(given);
        PackingProblem search = StrengthenCliques(given, graph);
        const int grownRows = search.rows;
        OsiClpSolverInterface lp;
        const double grown = SolveLp(search, lp, silent);
        const double grownSeconds = SecondsSince(start);

        // The root's rounds as the integer search runs them.
        start = Clock::now();
        double objective = grown;
        long long rounds = 0;
        const bool dense = orvanta_solver::IsDense(search, settings);
        for (; !dense && rounds < settings.cliqueRounds && lp.isProvenOptimal(); ++rounds) {
            const std::vector<std::vector<int>> cliques = ViolatedCliques(
                graph, lp.getColSolution(),
                static_cast<int>(std::min<long long>(settings.cliqueCuts, INT_MAX)));
            if (cliques.empty()) break;
            search = WithCliqueRows(search, cliques);
            for (const std::vector<int>& clique : cliques) {
                const std::vector<double> ones(clique.size(), 1.0);
                lp.addRow(CoinPackedVector(static_cast<int>(clique.size()), clique.data(),
                                           ones.data()),
                          -COIN_DBL_MAX, 1.0);
            }
            lp.resolve();
            if (!lp.isProvenOptimal()) break;
            const double now = Sum(lp.getColSolution(), search.columns);
            if (objective - now < 1e-3) {
                objective = now;
                ++rounds;
                break;
            }
            objective = now;
        }
        std::printf("%-22s %6d %6d %10.3f | %6d %10.3f %7.3f | %6lld %6d %10.3f %7.3f\n",
                    name.c_str(), given.columns, given.rows, before, grownRows, grown,
                    grownSeconds, rounds, search.rows, objective, SecondsSince(start));
        std::fflush(stdout);
    }
    return 0;
}

int Cost(const std::vector<std::string>& names, int runs) {
    for (const std::string& name : names) {
        PackingProblem given;
        if (!Load(name, given)) return 2;
        double least = 1e300;
        int rows = 0;
        for (int r = 0; r < runs; ++r) {
            const Clock::time_point start = Clock::now();
            const orvanta_solver::ConflictGraph graph(given);
            const PackingProblem search = StrengthenCliques(given, graph);
            least = std::min(least, SecondsSince(start));
            rows = search.rows;
        }
        std::printf("%-22s cells %d rows %d -> %d  %.6fs\n", name.c_str(), given.NonZeros(),
                    given.rows, rows, least);
    }
    return 0;
}

int Rows(const std::string& name) {
    PackingProblem given;
    if (!Load(name, given)) return 2;
    std::vector<std::vector<int>> rows(static_cast<size_t>(given.rows));
    for (int j = 0; j < given.columns; ++j)
        for (const int r : orvanta_solver::RowsOf(given, j))
            rows[static_cast<size_t>(r)].push_back(j);
    std::printf("%d %d\n", given.columns, given.rows);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::printf("%.0f", given.rowUpper[r]);
        for (const int j : rows[r]) std::printf(" %d", j);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_cliques lp|cost|rows [--runs N] [--set NAME=VALUE]... "
                             "NAME...\n");
        return 2;
    }
    const std::string mode = argv[1];
    orvanta_solver::SearchSettings settings;
    int runs = 5;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--set" && i + 1 < argc) {
            std::string problem;
            if (!orvanta_solver::SetSetting(settings, argv[++i], problem)) {
                std::fprintf(stderr, "%s\n", problem.c_str());
                return 2;
            }
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            names.push_back(arg);
        }
    }
    if (mode == "lp") return Lp(names, settings);
    if (mode == "cost") return Cost(names, runs);
    if (mode == "rows" && names.size() == 1) return Rows(names.front());
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
