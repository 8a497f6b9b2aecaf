// CBC's own default strategy in the library, beside the facade: per instance the same packing
// problem loaded into OsiClpSolverInterface and a CbcModel, solved by CbcMain0/CbcMain1 with
// "-solve -quit" (as the cbc program runs it, without its file reading and process start), with
// the time to the proven optimum, the objective and whether it is proven (bench/midsize/run.sh).
//
//   bench_cbcmain [--seconds S] NAME...   NAME: any name of bench::FillNamed; S: CBC's own time
//                                         limit ("-sec S"), none without it
#include <CbcModel.hpp>
#include <CbcSolver.hpp>
#include <CoinPackedMatrix.hpp>
#include <OsiClpSolverInterface.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Instances.h"
#include "orvanta/OVMathModel.h"

namespace {

using Clock = std::chrono::steady_clock;

int Solve(const std::string& name, const std::string& limit) {
    OVMathModel model;
    if (!bench::FillNamed(name, model)) {
        std::fprintf(stderr, "unknown instance %s\n", name.c_str());
        return 2;
    }
    const int rows = model.GetNbOfRows();
    const int columns = model.GetNbOfColumns();
    CoinPackedMatrix matrix(true, 0, 0);
    matrix.setDimensions(rows, 0);
    std::vector<int> indices;
    std::vector<double> ones;
    for (int j = 0; j < columns; ++j) {
        indices.clear();
        for (int i = 0; i < rows; ++i)
            if (model.GetMatrixValue(i, j) == 1) indices.push_back(i);
        ones.assign(indices.size(), 1.0);
        matrix.appendCol(static_cast<int>(indices.size()), indices.data(), ones.data());
    }
    std::vector<double> rowLower(static_cast<size_t>(rows), -COIN_DBL_MAX);
    std::vector<double> rowUpper(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) rowUpper[static_cast<size_t>(i)] = model.GetRightPartValue(i);
    const std::vector<double> lower(static_cast<size_t>(columns), 0.0);
    const std::vector<double> upper(static_cast<size_t>(columns), COIN_DBL_MAX);
    const std::vector<double> objective(static_cast<size_t>(columns), 1.0);

    const Clock::time_point start = Clock::now();
    OsiClpSolverInterface solver;
    solver.loadProblem(matrix, lower.data(), upper.data(), objective.data(), rowLower.data(),
                       rowUpper.data());
    for (int j = 0; j < columns; ++j) solver.setInteger(j);
    solver.setObjSense(-1.0);
    solver.messageHandler()->setLogLevel(0);
    CbcModel cbc(solver);
    CbcSolverUsefulData data;
    CbcMain0(cbc, data);
    std::vector<const char*> arguments{"bench_cbcmain", "-log", "0"};
    if (!limit.empty()) {
        arguments.push_back("-sec");
        arguments.push_back(limit.c_str());
    }
    arguments.push_back("-solve");
    arguments.push_back("-quit");
    CbcMain1(static_cast<int>(arguments.size()), arguments.data(), cbc,
             [](CbcModel*, int) { return 0; }, data);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The objective from CBC's best solution itself: the sum of its columns.
    double sum = 0;
    if (const double* best = cbc.bestSolution())
        for (int j = 0; j < cbc.getNumCols(); ++j) sum += best[j];
    std::printf("%-22s %8.3fs obj %.0f proven %d nodes %d\n", name.c_str(), seconds, sum,
                cbc.isProvenOptimal() ? 1 : 0, cbc.getNodeCount());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string seconds;
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]) == "--seconds" && k + 1 < argc) {
            seconds = argv[++k];
            continue;
        }
        if (const int failed = Solve(argv[k], seconds); failed != 0) return failed;
    }
    return 0;
}
