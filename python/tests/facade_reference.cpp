// The C++ side that the Python tests and the Python benchmark compare the module with: writes the
// benchmarks' sensor-network models as LP text files, and solves LP text files through the
// library's facade (plain calls), printing objectives, or the seconds of repeated solves.
// Usage: facade_reference sensors FOLDER SERIES SIZE COUNT     seeds 1..COUNT, experiments 0..
//        facade_reference dense FOLDER SERIES SIZE SEED        density 0.5, right parts 1..100
//        facade_reference solve FILE...       per file: FILE FLOAT-OBJECTIVE INT-OBJECTIVE STATUS
//        facade_reference time REPEATS float|int FILE [GAP]   seconds of each solve, one a line
//        facade_reference parallel COUNT FILE   seconds of one integer solve, then of COUNT
//                                               solves of it on COUNT threads at once
//        facade_reference allocate ROUNDS     the least seconds of a 5000 x 5000 model's
//                                             SetNbOfRows and SetNbOfColumns, and of those and
//                                             a host's writing of every cell
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Instances.h"
#include "orvanta/OVLpText.h"
#include "orvanta/Orvanta.h"

namespace {

bool Read(const char* path, OVMathModel& model) {
    OVLpTextResult result;
    if (OVReadLpText(path, model, result) == 1) return true;
    std::cerr << path << ":" << result.m_nLine << ":" << result.m_nColumn << ": "
              << result.m_sMessage << "\n";
    return false;
}

int WriteSensors(const char* folder, int series, int size, int count) {
    for (int experiment = 0; experiment < count; ++experiment) {
        OVMathModel model;
        bench::MakeSensorNetwork(model, size, size, static_cast<std::uint64_t>(experiment) + 1);
        OVLpTextResult result;
        if (OVWriteLpText(model, series, experiment, folder, result) != 1) {
            std::cerr << result.m_sMessage << "\n";
            return 1;
        }
    }
    return 0;
}

int WriteDense(const char* folder, int series, int size, int seed) {
    OVMathModel model;
    bench::MakeDense(model, size, size, 0.5, 1, 100, static_cast<std::uint64_t>(seed));
    OVLpTextResult result;
    if (OVWriteLpText(model, series, 0, folder, result) == 1) return 0;
    std::cerr << result.m_sMessage << "\n";
    return 1;
}

int Solve(int count, char** files) {
    for (int k = 0; k < count; ++k) {
        OVMathModel model;
        if (!Read(files[k], model)) return 1;
        Orvanta solver;
        OVFloatSolution continuous;
        OVIntSolution integer;
        solver.CalcFloatSolution(model, continuous);
        solver.CalcIntSolution(model, integer);
        // The integer objective as the exact sum of the values (the vector's own saturates).
        long long sum = 0;
        for (int j = 0; j < integer.m_nNbOfValues; ++j) sum += integer.m_pValues[j];
        char line[64];
        std::snprintf(line, sizeof line, "%.17g", continuous.m_dObjective);
        std::cout << files[k] << " " << line << " " << sum << " " << integer.m_nStatus << "\n";
    }
    return 0;
}

double Number(const char* text) {
    double value = 0;
    std::from_chars(text, text + std::char_traits<char>::length(text), value);
    return value;
}

// Plain calls, or with a relative gap the options that say only that.
int Time(int repeats, const std::string& variant, const char* file, double gap) {
    OVMathModel model;
    if (!Read(file, model)) return 1;
    Orvanta solver;
    OVSolveOptions options;
    options.m_dRelativeGap = gap;
    for (int k = 0; k < repeats; ++k) {
        const auto start = std::chrono::steady_clock::now();
        if (variant == "int" && gap > 0) {
            OVIntSolution values;
            solver.CalcIntSolution(model, values, options);
        } else if (variant == "int") {
            OVIntSolution values;
            solver.CalcIntSolution(model, values);
        } else {
            OVFloatSolution values;
            solver.CalcFloatSolution(model, values);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[32];
        std::snprintf(line, sizeof line, "%.9f", seconds);
        std::cout << line << "\n";
    }
    return 0;
}

double SolveSeconds(OVMathModel& model) {
    const auto start = std::chrono::steady_clock::now();
    Orvanta solver;
    OVIntSolution values;
    solver.CalcIntSolution(model, values);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The facade's own scaling, beside the module's: one solve, then COUNT at once on one model.
int Parallel(int count, const char* file) {
    OVMathModel model;
    if (!Read(file, model)) return 1;
    const double one = SolveSeconds(model);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) threads.emplace_back([&model]() { SolveSeconds(model); });
    for (std::thread& thread : threads) thread.join();
    const double all =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[64];
    std::snprintf(line, sizeof line, "%.9f %.9f", one, all);
    std::cout << line << "\n";
    return 0;
}

// What any host pays for a 5000 x 5000 model before and with its cells: the library clears
// every cell it allocates.
int Allocate(int rounds) {
    constexpr int kSize = 5000;
    double allocate = 1e9;
    double filled = 1e9;
    for (int k = 0; k < rounds; ++k) {
        const auto start = std::chrono::steady_clock::now();
        auto model = std::make_unique<OVMathModel>();
        model->SetNbOfRows(kSize);
        model->SetNbOfColumns(kSize);
        const auto allocated = std::chrono::steady_clock::now();
        for (int i = 0; i < kSize; ++i)
            for (int j = 0; j < kSize; ++j) model->m_ppMatrix[i][j] = (i + j) & 1;
        const auto end = std::chrono::steady_clock::now();
        allocate = std::min(allocate, std::chrono::duration<double>(allocated - start).count());
        filled = std::min(filled, std::chrono::duration<double>(end - start).count());
    }
    char line[64];
    std::snprintf(line, sizeof line, "%.9f %.9f", allocate, filled);
    std::cout << line << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sensors" && argc == 6)
        return WriteSensors(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "dense" && argc == 6)
        return WriteDense(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "allocate" && argc == 3) return Allocate(std::atoi(argv[2]));
    if (mode == "parallel" && argc == 4) return Parallel(std::atoi(argv[2]), argv[3]);
    if (mode == "solve" && argc >= 3) return Solve(argc - 2, argv + 2);
    if (mode == "time" && (argc == 5 || argc == 6))
        return Time(std::atoi(argv[2]), argv[3], argv[4], argc == 6 ? Number(argv[5]) : 0.0);
    std::cerr << "usage: facade_reference sensors FOLDER SERIES SIZE COUNT | dense FOLDER SERIES "
                 "SIZE SEED | solve FILE... | time REPEATS float|int FILE [GAP] | "
                 "parallel COUNT FILE | "
                 "allocate ROUNDS\n";
    return 2;
}
