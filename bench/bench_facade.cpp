// The integer facade as a host uses it: time, objective and status of CalcIntSolution per instance,
// and the scaling of K host threads each solving its own copy of one model against the same K
// solves one after the other.
//
//   bench_facade speed [--runs N] NAME...      NAME: test-model or FAMILY-SIZE@SEED
//   bench_facade scaling [--threads K] NAME... (sensor, dense, setpack)
//   bench_facade allones R                     5000 x 5000 ones, every right part R
//   bench_facade bounded SECONDS [--threads K] [--mark M] NAME...
//                                              each better objective or bound the progress is told,
//                                              the standing at M seconds, then the end
//   bench_facade mps NAME FILE                 the integer model as MPS, for other solvers
//
// The program links the library by its soname, so one binary measures two builds side by side:
// LD_LIBRARY_PATH=OLD/build bench_facade ... against LD_LIBRARY_PATH=NEW/build bench_facade ...
// (bench/RESULTS.md has the commands and figures).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Instances.h"
#if defined(ORVANTA_BENCH_FORMATS)
#include "StandardFormats.h"
#endif
#include "orvanta/Orvanta.h"

namespace {

double Now() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// test-model, or FAMILY-SIZE@SEED for the bench's generators.
bool Fill(const std::string& name, OVMathModel& model) {
    if (name.compare(0, 8, "allones:") == 0) {
        const int rightPart = std::atoi(name.c_str() + 8);
        model.SetNbOfRows(5000);
        model.SetNbOfColumns(5000);
        for (int i = 0; i < 5000; ++i) {
            model.SetRightPartValue(i, rightPart);
            for (int j = 0; j < 5000; ++j) model.SetMatrixValue(i, j, 1);
        }
        return rightPart >= 1;
    }
    if (name == "test-model") {
        model.SetTestData();
        return true;
    }
    const size_t dash = name.find('-');
    const size_t at = name.find('@');
    if (dash == std::string::npos || at == std::string::npos || at < dash) return false;
    const std::string family = name.substr(0, dash);
    const int size = std::atoi(name.substr(dash + 1, at - dash - 1).c_str());
    const auto seed = static_cast<std::uint64_t>(std::strtoull(name.c_str() + at + 1, nullptr, 10));
    if (size < 1 || size > 5000) return false;
    if (family == "sensor") bench::MakeSensorNetwork(model, size, size, seed);
    else if (family == "dense") bench::MakeDense(model, size, size, 0.5, 1, 100, seed);
    else if (family == "setpack") bench::MakeSetPacking(model, size, size, 5, 1, 3, seed);
    else return false;
    return true;
}

struct Run {
    double seconds = 0;
    int objective = 0;
    int status = 0;
    std::vector<int> values;
};

Run Solve(OVMathModel& model) {
    Orvanta solver;
    OVIntSolution solution;
    const double start = Now();
    solver.CalcIntSolution(model, solution);
    Run run;
    run.seconds = Now() - start;
    run.objective = solution.m_nObjective;
    run.status = solution.m_nStatus;
    run.values.assign(solution.m_pValues, solution.m_pValues + solution.m_nNbOfValues);
    return run;
}

int Speed(const std::vector<std::string>& names, int runs) {
    for (const std::string& name : names) {
        OVMathModel model;
        if (!Fill(name, model)) {
            std::fprintf(stderr, "unknown instance %s\n", name.c_str());
            return 2;
        }
        std::printf("%-22s", name.c_str());
        for (int r = 0; r < runs; ++r) {
            const Run run = Solve(model);
            std::printf(" %8.3fs obj %d st %d", run.seconds, run.objective, run.status);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}

// What a bounded solve has told so far.
struct Told {
    double best = -1;
    double bound = 1e300;
    double mark = 0;  // seconds at which the standing is printed once; 0 for none
    bool marked = false;
};

int Improvement(const OVSolveProgress* progress, void* data) {
    Told& told = *static_cast<Told*>(data);
    if (told.mark > 0 && !told.marked && progress->m_dSeconds >= told.mark) {
        told.marked = true;
        std::printf("  at %.0fs: objective %.0f bound %.0f\n", told.mark, told.best, told.bound);
    }
    const bool better = progress->m_nHasSolution && progress->m_dObjective > told.best;
    if (better || progress->m_dBound < told.bound) {
        if (better) told.best = progress->m_dObjective;
        told.bound = std::min(told.bound, progress->m_dBound);
        std::printf("  %.2fs %.0f (bound %.0f)\n", progress->m_dSeconds, told.best, told.bound);
    }
    return 0;
}

int Bounded(const std::vector<std::string>& names, double seconds, int threads, double mark) {
    for (const std::string& name : names) {
        OVMathModel model;
        if (!Fill(name, model)) return 2;
        Told told;
        told.mark = mark;
        OVSolveOptions options;
        options.m_dTimeLimit = seconds;
        options.m_nThreads = threads;
        options.m_pProgress = Improvement;
        options.m_pHostData = &told;
        options.m_nProgressInterval = 50;
        Orvanta solver;
        OVIntSolution solution;
        OVSolveReport report;
        std::printf("%s, limit %.0f s:\n", name.c_str(), seconds);
        solver.CalcIntSolution(model, solution, options, report);
        std::printf("  objective %.0f bound %.0f gap %.2f%% outcome %d %.1fs nodes %lld\n",
                    report.m_dObjective, report.m_dBound, 100 * report.m_dGap,
                    static_cast<int>(report.m_eOutcome), report.m_dSeconds, report.m_nNodes);
        std::fflush(stdout);
    }
    return 0;
}

int Scaling(const std::vector<std::string>& names, int threads) {
    for (const std::string& name : names) {
        std::vector<OVMathModel> models(static_cast<size_t>(threads));
        for (OVMathModel& model : models)
            if (!Fill(name, model)) return 2;
        std::vector<Run> sequential(models.size()), concurrent(models.size());
        double start = Now();
        for (size_t k = 0; k < models.size(); ++k) sequential[k] = Solve(models[k]);
        const double oneAfterOther = Now() - start;
        start = Now();
        std::vector<std::thread> pool;
        for (size_t k = 0; k < models.size(); ++k)
            pool.emplace_back([&, k] { concurrent[k] = Solve(models[k]); });
        for (std::thread& t : pool) t.join();
        const double atOnce = Now() - start;
        bool same = true;
        for (size_t k = 0; k < models.size(); ++k)
            same = same && concurrent[k].values == sequential[k].values &&
                   concurrent[k].status == sequential[k].status;
        std::printf("%-22s K=%d sequential %.3fs concurrent %.3fs speedup %.2f "
                    "(concurrent / (sequential/K) = %.2f) objective %d results %s\n",
                    name.c_str(), threads, oneAfterOther, atOnce, oneAfterOther / atOnce,
                    atOnce / (oneAfterOther / threads), sequential[0].objective,
                    same ? "identical" : "DIFFERENT");
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

// The integer model as MPS, through the program's standard formats.
int WriteMps(const std::string& name, const std::string& file) {
#if defined(ORVANTA_BENCH_FORMATS)
    OVMathModel model;
    if (!Fill(name, model)) return 2;
    std::ofstream out(file, std::ios::binary);
    orvanta_formats::WriteMps(model, true, [&out](const char* data, std::size_t size) {
        return static_cast<bool>(out.write(data, static_cast<std::streamsize>(size)));
    });
    out.close();
    if (out) return 0;
    std::fprintf(stderr, "%s: cannot be written\n", file.c_str());
    return 1;
#else
    std::fprintf(stderr, "%s to %s: built without orvanta-solve's formats\n", name.c_str(),
                 file.c_str());
    return 2;
#endif
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_facade speed|scaling [--runs N] [--threads K] NAME...\n");
        return 2;
    }
    const std::string mode = argv[1];
    int runs = 1;
    double mark = 0;
    bool threadsGiven = false;
    int threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (arg == "--threads" && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
            threadsGiven = true;
        } else if (arg == "--mark" && i + 1 < argc) {
            mark = std::atof(argv[++i]);
        }
        else names.push_back(arg);
    }
    if (mode == "speed") return Speed(names, std::max(1, runs));
    if (mode == "bounded" && names.size() >= 2)
        return Bounded({names.begin() + 1, names.end()}, std::atof(names[0].c_str()),
                       threadsGiven ? threads : 1, mark);
    if (mode == "mps" && names.size() == 2) return WriteMps(names[0], names[1]);
    if (mode == "allones" && names.size() == 1) return Speed({"allones:" + names[0]}, 1);
    if (mode == "scaling") return Scaling(names, std::max(1, threads));
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
