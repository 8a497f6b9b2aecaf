// Sizing, filling and copying a model against the memory bandwidth floor: a plain memset/memcpy
// of the same bytes in blocks of one row.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "orvanta/OVMathModel.h"

namespace {

// Times sizing, resizing and copying a square OVMathModel, each paired with a loop that does the
// same work on bare row blocks. Both sides of a pair report the same bytes per iteration, so their
// throughputs compare directly; the gap is the cost of the model. Filling with test data is timed
// without such a partner. Setup above a timing loop is not measured, while objects declared inside
// it are built and destroyed on the clock.
constexpr int kSize = 5000;
constexpr size_t kRowBytes = sizeof(int) * kSize;
// With a 4-byte int a row takes 20,000 bytes and the model 100,000,000.
constexpr int64_t kModelBytes = static_cast<int64_t>(kRowBytes) * kSize;

void BM_SizeModel(benchmark::State& state) {
    for (auto _ : state) {
        OVMathModel model;
        model.SetNbOfRows(kSize);
        model.SetNbOfColumns(kSize);
        benchmark::DoNotOptimize(model.m_ppMatrix[kSize - 1][kSize - 1]);
    }
    state.SetBytesProcessed(state.iterations() * kModelBytes);
}

// The same: allocating and clearing 5000 blocks of one row each.
void BM_AllocateAndClearRows(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::unique_ptr<int[]>> rows(kSize);
        for (auto& row : rows) {
            // Without parentheses new leaves the ints uninitialized, so the memset is the only
            // clearing that is timed.
            row.reset(new int[kSize]);
            std::memset(row.get(), 0, kRowBytes);
        }
        benchmark::DoNotOptimize(rows.back()[kSize - 1]);
    }
    state.SetBytesProcessed(state.iterations() * kModelBytes);
}

// Sizing again to the same width reuses the blocks and clears them.
void BM_ResizeColumnsSameWidth(benchmark::State& state) {
    OVMathModel model;
    model.SetNbOfRows(kSize);
    model.SetNbOfColumns(kSize);
    for (auto _ : state) {
        model.SetNbOfColumns(kSize);
        benchmark::DoNotOptimize(model.m_ppMatrix[kSize - 1][kSize - 1]);
    }
    state.SetBytesProcessed(state.iterations() * kModelBytes);
}

// The floor of resizing to the same width: the blocks are allocated and zeroed before the loop,
// which leaves only the memset in the timing.
void BM_ClearRows(benchmark::State& state) {
    std::vector<std::unique_ptr<int[]>> rows(kSize);
    for (auto& row : rows) row.reset(new int[kSize]());
    for (auto _ : state) {
        for (auto& row : rows) std::memset(row.get(), 0, kRowBytes);
        benchmark::DoNotOptimize(rows.back()[kSize - 1]);
    }
    state.SetBytesProcessed(state.iterations() * kModelBytes);
}

void BM_SetTestData(benchmark::State& state) {
    OVMathModel model;
    for (auto _ : state) {
        model.SetTestData();
        // This read needs SetTestData to leave at least 1000 rows and 1000 columns.
        benchmark::DoNotOptimize(model.m_ppMatrix[999][999]);
    }
    state.SetBytesProcessed(state.iterations() * 1000 * 1000 * static_cast<int64_t>(sizeof(int)));
}

void BM_CopyModel(benchmark::State& state) {
    OVMathModel source;
    source.SetNbOfRows(kSize);
    source.SetNbOfColumns(kSize);
    // Puts a single 1 in each row, wrapping at the width: row 714 gets column 4998, row 715 column
    // 5.
    for (int i = 0; i < kSize; ++i) source.SetMatrixValue(i, (i * 7) % kSize, 1);
    // Declared outside the loop, so from the second iteration on the assignment meets a copy that
    // already holds a model.
    OVMathModel copy;
    for (auto _ : state) {
        copy = source;
        benchmark::DoNotOptimize(copy.m_ppMatrix[kSize - 1][0]);
    }
    state.SetBytesProcessed(state.iterations() * kModelBytes);
}

// The floor of a copy: fresh blocks of one row each, filled with memcpy.
void BM_AllocateAndCopyRows(benchmark::State& state) {
    std::vector<std::unique_ptr<int[]>> source(kSize);
    for (auto& row : source) row.reset(new int[kSize]());
    for (auto _ : state) {
        std::vector<std::unique_ptr<int[]>> rows(kSize);
        for (int i = 0; i < kSize; ++i) {
            rows[i].reset(new int[kSize]);
            std::memcpy(rows[i].get(), source[i].get(), kRowBytes);
        }
        benchmark::DoNotOptimize(rows.back()[0]);
    }
    state.SetBytesProcessed(state.iterations() * kModelBytes);
}

}  // namespace

BENCHMARK(BM_SizeModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocateAndClearRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeColumnsSameWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetTestData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllocateAndCopyRows)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
