// Reading the LP text file of a 5000 x 5000 model at density 0.5 (about 100 MB) with the reader of
// orvanta-solve, against the two costs that any reader of that file into an OVMathModel has:
// reading the bytes (through the same 1 MB block size) and filling the model with the same cells.
//
//   bench_lpreader --benchmark_enable_random_interleaving=true --benchmark_repetitions=5
//
// runs the three alternately, so that they share the state of the page cache and the machine;
// compare the reader's time with the sum of the two baselines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Instances.h"
#include "orvanta/OVLpText.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 5000;
constexpr std::size_t kBlock = std::size_t{1} << 20;

// The model, its LP text file in a fresh temporary folder, and its cells as column lists.
class Subject {
public:
    Subject() {
        std::random_device seed;
        folder_ = fs::temp_directory_path() / ("orvanta-bench-" + std::to_string(seed()) + std::to_string(seed()));
        if (!fs::create_directory(folder_)) throw std::runtime_error("temporary folder exists");
        fs::create_directory(folder_ / "output");
        bench::MakeDense(model_, kSize, kSize, 0.5, 1, 1000, 20261222);
        const fs::path previous = fs::current_path();
        fs::current_path(folder_);
        model_.WriteOutput(1, 0);
        fs::current_path(previous);
        file_ = (folder_ / "output" / "WSN_01_000.LP").string();
        bytes_ = static_cast<std::int64_t>(fs::file_size(file_));
        ones_.resize(kSize);
        for (int i = 0; i < kSize; ++i)
            for (int j = 0; j < kSize; ++j)
                if (model_.GetMatrixValue(i, j) == 1) ones_[static_cast<std::size_t>(i)].push_back(j);
    }
    ~Subject() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    const std::string& File() const { return file_; }
    std::int64_t Bytes() const { return bytes_; }
    OVMathModel& Model() { return model_; }
    const std::vector<std::vector<int>>& Ones() const { return ones_; }

private:
    fs::path folder_;
    std::string file_;
    std::int64_t bytes_ = 0;
    OVMathModel model_;
    std::vector<std::vector<int>> ones_;
};

Subject& TheSubject() {
    static Subject subject;
    return subject;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void BM_ReadFile(benchmark::State& state) {
    Subject& subject = TheSubject();
    OVLpTextResult result;
    for (auto _ : state) {
        OVMathModel model;
        if (OVReadLpText(subject.File().c_str(), model, result) != 1) state.SkipWithError(result.m_sMessage);
        benchmark::DoNotOptimize(model.m_ppMatrix);
    }
    state.SetBytesProcessed(state.iterations() * subject.Bytes());
}

void BM_FreadBytes(benchmark::State& state) {
    Subject& subject = TheSubject();
    std::vector<char> block(kBlock);
    for (auto _ : state) {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(subject.File().c_str(), "rb"));
        std::size_t total = 0;
        for (std::size_t got; (got = std::fread(block.data(), 1, kBlock, file.get())) > 0;) total += got;
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * subject.Bytes());
}

void BM_FillModel(benchmark::State& state) {
    Subject& subject = TheSubject();
    const auto& ones = subject.Ones();
    for (auto _ : state) {
        OVMathModel model;
        model.SetNbOfRows(kSize);
        model.SetNbOfColumns(kSize);
        for (int i = 0; i < kSize; ++i) {
            for (int j : ones[static_cast<std::size_t>(i)]) model.SetMatrixValue(i, j, 1);
            model.SetRightPartValue(i, subject.Model().GetRightPartValue(i));
        }
        benchmark::DoNotOptimize(model.m_ppMatrix);
    }
    state.SetBytesProcessed(state.iterations() * subject.Bytes());
}

}  // namespace

BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreadBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillModel)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
