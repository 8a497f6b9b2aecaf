// The LP text writer against the least that a writer with a flush per line end can cost: the same
// bytes, made beforehand, written with one fwrite and one fflush per line to the same folder; and
// orvanta-solve's MPS and LP writers (formats/) against the LP text writer.
//
//   bench_export [--seconds=S] [--dir=FOLDER]
//
// For each model the writer, the baseline, the baseline under a temporary name renamed over
// the older file (what the file system charges for the writer's way of replacing its file), and
// the MPS and LP writers (their chunks written with fwrite under a temporary name renamed over the
// older file, as the program's file writer does) run alternately, round after round, until S
// seconds (default 3) have passed, so that they share the state of the disk and of the machine.
// The first table gives the least time of each in ms, the ratio writer / fwrite and the ratio
// +rename / fwrite; the second the MPS and LP writers' times, bytes and ratios to the LP text
// writer. The files go to a fresh folder below FOLDER (default: the temporary folder), which is
// removed at the end. Figures: bench/DECISIONS.md#lp-writer and #standard-formats.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Instances.h"
#include "StandardFormats.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A fresh working directory with its folder "output", removed at the end of the program.
class BenchDir {
public:
    explicit BenchDir(const fs::path& base) : previous_(fs::current_path()) {
        std::random_device seed;
        path_ = base / ("orvanta-bench-" + std::to_string(seed()) + std::to_string(seed()));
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

// The writer's own file of the model, cut into its lines.
std::vector<std::string> WrittenLines(OVMathModel& model) {
    model.WriteOutput(0, 0);
    std::ifstream in("output/WSN_00_000.LP", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    return lines;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void FwriteLines(const std::vector<std::string>& lines, const char* name) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name, "w"));
    if (!file) throw std::runtime_error("cannot open the baseline's file");
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), file.get());
        std::fflush(file.get());
    }
}

// The same under a temporary name renamed over the older file, as the writer replaces its file:
// what the file system charges for that replacement, without the writer's own work.
void FwriteLinesAndRename(const std::vector<std::string>& lines) {
    FwriteLines(lines, "output/WSN_00_002.LP.tmp");
    fs::rename("output/WSN_00_002.LP.tmp", "output/WSN_00_002.LP");
}

// A standard format's text through the writer's sink into a temporary file renamed over the older
// one; returns the bytes written.
size_t WriteStandard(OVMathModel& model, bool mps, const char* name) {
    const std::string temporary = std::string(name) + ".tmp";
    size_t bytes = 0;
    {
        std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
        if (!file) throw std::runtime_error("cannot open the standard format's file");
        const orvanta_formats::TextSink sink = [&file, &bytes](const char* data, size_t size) {
            bytes += size;
            return std::fwrite(data, 1, size, file.get()) == size;
        };
        if (mps)
            orvanta_formats::WriteMps(model, true, sink);
        else
            orvanta_formats::WriteLp(model, true, sink);
    }
    fs::rename(temporary, name);
    return bytes;
}

double Seconds(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The least time of reading every cell of the model through the getter, as a host would.
double CellCalls(OVMathModel& model) {
    double best = std::numeric_limits<double>::infinity();
    long ones = 0;
    for (int round = 0; round < 50; ++round)
        best = std::min(best, Seconds([&] {
            for (int i = 0; i < model.GetNbOfRows(); ++i)
                for (int j = 0; j < model.GetNbOfColumns(); ++j) ones += model.GetMatrixValue(i, j);
        }));
    return ones > 0 ? best : 0;
}

struct Subject {
    const char* name;
    std::function<void(OVMathModel&)> fill;
};

}  // namespace

int main(int argc, char** argv) {
    double budget = 3.0;
    fs::path base = fs::temp_directory_path();
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.rfind("--seconds=", 0) == 0) {
            budget = std::stod(arg.substr(10));
        } else if (arg.rfind("--dir=", 0) == 0) {
            base = arg.substr(6);
        } else {
            std::fprintf(stderr, "usage: bench_export [--seconds=S] [--dir=FOLDER]\n");
            return 2;
        }
    }
    const Subject subjects[] = {
        {"test model", [](OVMathModel& m) { m.SetTestData(); }},
        {"dense 2000 x 2000",
         [](OVMathModel& m) { bench::MakeDense(m, 2000, 2000, 0.5, 1, 100, 1); }},
        {"dense 5000 x 5000",
         [](OVMathModel& m) { bench::MakeDense(m, 5000, 5000, 0.5, 1, 100, 1); }},
    };
    BenchDir dir(base);
    double cellCalls = 0;
    std::vector<std::string> standard;
    std::printf("%-18s %10s %9s %9s %9s %7s %7s %7s\n", "model", "bytes", "writer", "fwrite",
                "+rename", "ratio", "ratio2", "rounds");
    for (const Subject& subject : subjects) {
        OVMathModel model;
        subject.fill(model);
        const std::vector<std::string> lines = WrittenLines(model);
        size_t bytes = 0;
        for (const std::string& line : lines) bytes += line.size();
        double writer = std::numeric_limits<double>::infinity();
        double baseline = writer;
        double renamed = writer;
        double mps = writer;
        double lp = writer;
        size_t mpsBytes = 0;
        size_t lpBytes = 0;
        int rounds = 0;
        // At least three rounds, each pair in alternating order, so that neither pays alone for
        // the first touch of the folder.
        const Clock::time_point start = Clock::now();
        for (; rounds < 3 || std::chrono::duration<double>(Clock::now() - start).count() < budget;
             ++rounds) {
            const auto runWriter = [&] {
                writer = std::min(writer, Seconds([&] { model.WriteOutput(0, 0); }));
            };
            const auto runBaseline = [&] {
                baseline = std::min(
                    baseline, Seconds([&] { FwriteLines(lines, "output/WSN_00_001.LP"); }));
            };
            const auto runRenamed = [&] {
                renamed = std::min(renamed, Seconds([&] { FwriteLinesAndRename(lines); }));
            };
            const auto runMps = [&] {
                mps = std::min(mps, Seconds([&] {
                    mpsBytes = WriteStandard(model, true, "output/WSN_00_003.mps");
                }));
            };
            const auto runLp = [&] {
                lp = std::min(
                    lp, Seconds([&] { lpBytes = WriteStandard(model, false, "output/WSN_00_004.lp"); }));
            };
            if (rounds % 2 == 0) {
                runWriter();
                runBaseline();
                runRenamed();
                runMps();
                runLp();
            } else {
                runLp();
                runMps();
                runRenamed();
                runBaseline();
                runWriter();
            }
        }
        std::printf("%-18s %10zu %9.3f %9.3f %9.3f %7.2f %7.2f %7d\n", subject.name, bytes,
                    writer * 1e3, baseline * 1e3, renamed * 1e3, writer / baseline,
                    renamed / baseline, rounds);
        std::fflush(stdout);
        char line[160];
        std::snprintf(line, sizeof line, "%-18s %10zu %9.3f %10zu %9.3f %9.3f %7.2f %7.2f\n",
                      subject.name, mpsBytes, mps * 1e3, lpBytes, lp * 1e3, writer * 1e3,
                      mps / writer, lp / writer);
        standard.emplace_back(line);
        if (&subject == &subjects[0]) cellCalls = CellCalls(model);
    }
    // Why the writer reads the rows instead of calling the getter per cell.
    std::printf("reading the test model's cells through GetMatrixValue alone: %.3f ms\n",
                cellCalls * 1e3);
    // The standard formats, integer columns, beside the LP text writer of the same rounds.
    std::printf("\n%-18s %10s %9s %10s %9s %9s %7s %7s\n", "model", "mps bytes", "mps",
                "lp bytes", "lp", "writer", "mps/wr", "lp/wr");
    for (const std::string& line : standard) std::fputs(line.c_str(), stdout);
    return 0;
}
