// The engine's edge case that is too slow for the test suite: the all-ones model at the size limit
// (5000 x 5000, every cell 1, every right part 1, optimum 1), solved in both variants through the
// facade. The integer variant took 95 s to 135 s and 3.6 GB here (CBC over 5000 identical rows); the suite
// solves the continuous one at 5000 and the integer one at 500 (tests/test_engine_edges.cpp).
// Each run checks the answer too: objective 1, and for the integer variant a proven optimum.
#include <benchmark/benchmark.h>

#include <cmath>

#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"

namespace {

void FillAllOnes(OVMathModel& model, int size) {
    model.SetNbOfRows(size);
    model.SetNbOfColumns(size);
    for (int i = 0; i < size; ++i) {
        model.SetRightPartValue(i, 1);
        for (int j = 0; j < size; ++j) model.SetMatrixValue(i, j, 1);
    }
}

void AllOnesContinuous(benchmark::State& state) {
    OVMathModel model;
    FillAllOnes(model, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        OVFloatSolution solution;
        Orvanta().CalcFloatSolution(model, solution);
        if (solution.m_nNbOfValues != model.GetNbOfColumns() || std::fabs(solution.m_dObjective - 1.0) > 1e-9)
            state.SkipWithError("the optimum of the all-ones model is 1");
    }
}

void AllOnesInteger(benchmark::State& state) {
    OVMathModel model;
    FillAllOnes(model, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        OVIntSolution solution;
        Orvanta().CalcIntSolution(model, solution);
        if (solution.m_nNbOfValues != model.GetNbOfColumns() || solution.m_nObjective != 1 ||
            solution.m_nStatus != 1)
            state.SkipWithError("the proven optimum of the all-ones model is 1");
    }
}

}  // namespace

BENCHMARK(AllOnesContinuous)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(AllOnesInteger)->Arg(500)->Arg(5000)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
