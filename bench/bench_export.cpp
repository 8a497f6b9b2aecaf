// Writing the LP text file against writing the same bytes from memory, line by line with a flush
// after each line, which is the least any writer with a flush per line end can cost.
//
//   bench_export --benchmark_enable_random_interleaving=true --benchmark_repetitions=5
//
// runs the writer and both baselines alternately, so that they share the state of the disk and
// the machine; compare the ratios of their times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;

// A fresh working directory with its folder "output", removed at the end of the program.
class BenchDir {
public:
    BenchDir() : previous_(fs::current_path()) {
        std::random_device seed;
        const std::string name = "orvanta-bench-" + std::to_string(seed()) + std::to_string(seed());
        path_ = fs::temp_directory_path() / name;
        if (!fs::create_directory(path_)) throw std::runtime_error("temporary directory exists");
        fs::create_directory(path_ / "output");
        fs::current_path(path_);
    }
    ~BenchDir() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        fs::remove_all(path_, ignored);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;

private:
    fs::path previous_;
    fs::path path_;
};

struct Subject {
    OVMathModel model;
    // The bytes the writer produces for the model, cut into its lines.
    std::vector<std::string> lines;
    size_t bytes = 0;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

void Prepare(Subject& subject, int series) {
    subject.model.WriteOutput(series, 0);
    const std::string name = "output/WSN_0" + std::to_string(series) + "_000.LP";
    std::ifstream in(name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    subject.lines = SplitLines(text);
    subject.bytes = text.size();
}

// series 1: the 5000 x 5000 model with cells holding 1 at random, density 0.5 (about 100 MB).
// series 2: the test model.
Subject& Dense() {
    static Subject subject = [] {
        Subject s;
        constexpr int kSize = 5000;
        s.model.SetNbOfRows(kSize);
        s.model.SetNbOfColumns(kSize);
        std::mt19937 random(20261222);
        std::bernoulli_distribution one(0.5);
        for (int i = 0; i < kSize; ++i) {
            s.model.SetRightPartValue(i, 1 + i % 97);
            for (int j = 0; j < kSize; ++j) s.model.SetMatrixValue(i, j, one(random) ? 1 : 0);
        }
        return s;
    }();
    return subject;
}

Subject& TestModel() {
    static Subject subject = [] {
        Subject s;
        s.model.SetTestData();
        return s;
    }();
    return subject;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void Finish(benchmark::State& state, const Subject& subject) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(subject.bytes));
}

void WriteOutput(benchmark::State& state, Subject& subject, int series) {
    for (auto _ : state) subject.model.WriteOutput(series, 0);
    Finish(state, subject);
}

void FwriteLines(benchmark::State& state, Subject& subject, int series) {
    const std::string name = "output/WSN_0" + std::to_string(series) + "_001.LP";
    for (auto _ : state) {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "w"));
        for (const std::string& line : subject.lines) {
            std::fwrite(line.data(), 1, line.size(), file.get());
            std::fflush(file.get());
        }
    }
    Finish(state, subject);
}

void OfstreamLines(benchmark::State& state, const Subject& subject, int series) {
    const std::string name = "output/WSN_0" + std::to_string(series) + "_002.LP";
    for (auto _ : state) {
        std::ofstream file(name);
        for (const std::string& line : subject.lines) {
            file.write(line.data(), static_cast<std::streamsize>(line.size()));
            file.flush();
        }
    }
    Finish(state, subject);
}

// The same two writers with the file replaced by the null device: what remains is the cost of
// making the bytes and of the calls that hand them over, without the disk.
using Run = void (*)(benchmark::State&, Subject&, int);

void WithNullDevice(benchmark::State& state, Run run, int series, const char* experiment) {
    const fs::path name = "output/WSN_0" + std::to_string(series) + "_" + experiment + ".LP";
    fs::remove(name);
    fs::create_symlink("/dev/null", name);
    run(state, Dense(), series);
    fs::remove(name);
}

void BM_Dense5000_WriteOutput(benchmark::State& state) { WriteOutput(state, Dense(), 1); }
void BM_Dense5000_WriteOutputToNull(benchmark::State& state) {
    WithNullDevice(state, WriteOutput, 1, "000");
}
void BM_Dense5000_FwriteSameBytesToNull(benchmark::State& state) {
    WithNullDevice(state, FwriteLines, 1, "001");
}
void BM_Dense5000_FwriteSameBytes(benchmark::State& state) { FwriteLines(state, Dense(), 1); }
void BM_Dense5000_OfstreamSameBytes(benchmark::State& state) { OfstreamLines(state, Dense(), 1); }
void BM_TestModel_WriteOutput(benchmark::State& state) { WriteOutput(state, TestModel(), 2); }
void BM_TestModel_FwriteSameBytes(benchmark::State& state) { FwriteLines(state, TestModel(), 2); }

BENCHMARK(BM_Dense5000_WriteOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dense5000_FwriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dense5000_OfstreamSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dense5000_WriteOutputToNull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dense5000_FwriteSameBytesToNull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestModel_WriteOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestModel_FwriteSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchDir dir;
    Prepare(Dense(), 1);
    Prepare(TestModel(), 2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
