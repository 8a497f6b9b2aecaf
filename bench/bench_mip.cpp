// The integer search's first incumbents, as the shipped code makes them: per instance the LP
// relaxation's optimum and time, the sum of the floors of its solution, the floor-and-fill
// incumbent of that solution and the diving incumbent with its time, on the columns that the
// search sees (those in kept rows; the others add the same to every figure and are left out).
//
//   bench_mip [--set NAME=VALUE]... NAME...   NAME: test-model or FAMILY-SIZE@SEED
//
// --set varies a setting of the search (bench_facade settings lists them; diveShare and
// diveRounds are the dive's), as in bench/DECISIONS.md#dive-share.
#include <OsiClpSolverInterface.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Instances.h"
#include "OsiDiveLp.h"
#include "PackingProblem.h"
#include "Rounding.h"
#include "SearchSettings.h"
#include "Silence.h"
#include "TreeSearch.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Probe(const std::string& name, const orvanta_solver::SearchSettings& settings) {
    OVMathModel model;
    if (!bench::FillNamed(name, model)) {
        std::fprintf(stderr, "unknown instance %s\n", name.c_str());
        return 2;
    }
    std::vector<int> kept;
    const orvanta_solver::PackingProblem search = orvanta_solver::ColumnsInRows(
        orvanta_solver::BuildPackingProblem(model), std::numeric_limits<int>::max(), kept);
    orvanta_solver::SilentHandler silent;
    OsiClpSolverInterface lp;
    orvanta_solver::Silence(lp, silent);
    orvanta_solver::LoadRelaxation(lp, search);
    lp.setHintParam(OsiDoPresolveInInitial, false, OsiHintDo);
    const Clock::time_point start = Clock::now();
    lp.initialSolve();
    const double lpSeconds = SecondsSince(start);
    if (!lp.isProvenOptimal()) {
        std::printf("%-22s no LP optimum\n", name.c_str());
        return 1;
    }
    double floors = 0;
    for (int j = 0; j < search.columns; ++j) floors += std::floor(lp.getColSolution()[j] + 1e-7);
    const double fill =
        orvanta_solver::Objective(orvanta_solver::FloorAndFill(search, lp.getColSolution()));
    const std::unique_ptr<OsiSolverInterface> diving(lp.clone());
    orvanta_solver::OsiDiveLp divingLp(*diving);
    const Clock::time_point diveStart = Clock::now();
    const double dive = orvanta_solver::Objective(orvanta_solver::Dive(search, divingLp, settings));
    std::printf("%-22s lp %.3f in %.3fs, floors %.0f, fill %.0f, dive %.0f in %.3fs\n",
                name.c_str(), lp.getObjValue(), lpSeconds, floors, fill, dive,
                SecondsSince(diveStart));
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    orvanta_solver::SearchSettings settings;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--set" || i + 1 == argc) {
            names.push_back(arg);
            continue;
        }
        std::string problem;
        if (!orvanta_solver::SetSetting(settings, argv[++i], problem)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], problem.c_str());
            return 2;
        }
    }
    if (names.empty()) {
        std::fprintf(stderr, "usage: bench_mip [--set NAME=VALUE]... NAME...\n");
        return 2;
    }
    int status = 0;
    for (const std::string& name : names) status = std::max(status, Probe(name, settings));
    return status;
}
