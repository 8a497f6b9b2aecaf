// The integer facade as a host uses it, with the integer search's settings open to the command
// line: time, objective and status of the integer solve per instance, bounded solves, the values
// of both variants for comparing two builds, and the scaling of K host threads each solving its
// own copy of one model against the same K solves one after the other.
//
//   bench_facade speed [--runs N] NAME...      NAME: test-model or FAMILY-SIZE@SEED
//   bench_facade scaling [--threads K] NAME... (sensor, dense, setpack)
//   bench_facade allones R                     5000 x 5000 ones, every right part R
//   bench_facade bounded SECONDS [--threads K] [--mark M] NAME...
//                                              each better objective or bound the progress is told,
//                                              the standing at M seconds, then the end
//   bench_facade values [--threads K] NAME...  both variants' objective, status and a hash of the
//                                              values, to compare two builds' answers
//   bench_facade settings                      the settings, their defaults and ranges
//   bench_facade lp [--runs N] NAME...         the continuous variant: objective, the rows over
//                                              their right parts and the largest relative excess,
//                                              and the least time of N solves
//   bench_facade check NAME FILE               the same figures for another solver's vector: FILE
//                                              has lines "INDEX NAME VALUE ..." (clp -solution)
//
// Every mode takes --set NAME=VALUE (any number of them): the integer search runs with that
// setting instead of its default, so a variant measured and not adopted runs again without a
// build of its own (bench/DECISIONS.md has the commands and figures). The program links the
// solver's components, not the shared library: to compare two trees, build each tree's bench.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Facade.h"
#include "Instances.h"
#include "SearchSettings.h"
#include "orvanta/Orvanta.h"

namespace {

double Now() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

using orvanta_solver::SearchSettings;

double Number(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

struct Run {
    double seconds = 0;
    int objective = 0;
    int status = 0;
    std::vector<int> values;
};

Run Solve(OVMathModel& model, const SearchSettings& settings) {
    OVIntSolution solution;
    OVSolveReport report;
    const double start = Now();
    orvanta_solver::SolveInt(model, solution, OVSolveOptions(), report, settings);
    Run run;
    run.seconds = Now() - start;
    run.objective = solution.m_nObjective;
    run.status = solution.m_nStatus;
    run.values.assign(solution.m_pValues, solution.m_pValues + solution.m_nNbOfValues);
    return run;
}

int Speed(const std::vector<std::string>& names, int runs, const SearchSettings& settings) {
    for (const std::string& name : names) {
        OVMathModel model;
        if (!bench::FillNamed(name, model)) {
            std::fprintf(stderr, "unknown instance %s\n", name.c_str());
            return 2;
        }
        std::printf("%-22s", name.c_str());
        for (int r = 0; r < runs; ++r) {
            const Run run = Solve(model, settings);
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

int Bounded(const std::vector<std::string>& names, double seconds, int threads, double mark,
            const SearchSettings& settings) {
    for (const std::string& name : names) {
        OVMathModel model;
        if (!bench::FillNamed(name, model)) return 2;
        Told told;
        told.mark = mark;
        OVSolveOptions options;
        options.m_dTimeLimit = seconds;
        options.m_nThreads = threads;
        options.m_pProgress = Improvement;
        options.m_pHostData = &told;
        options.m_nProgressInterval = 50;
        OVIntSolution solution;
        OVSolveReport report;
        std::printf("%s, limit %.0f s:\n", name.c_str(), seconds);
        orvanta_solver::SolveInt(model, solution, options, report, settings);
        std::printf("  objective %.0f bound %.0f gap %.2f%% outcome %d %.3fs nodes %lld\n",
                    report.m_dObjective, report.m_dBound, 100 * report.m_dGap,
                    static_cast<int>(report.m_eOutcome), report.m_dSeconds, report.m_nNodes);
        std::fflush(stdout);
    }
    return 0;
}

// FNV-1a over the bytes of the values: two builds' vectors are the same when the hashes are.
template <class T>
std::uint64_t Hash(const T* values, int count) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < count; ++i) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &values[i], sizeof(T));
        for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

int Values(const std::vector<std::string>& names, int threads, const SearchSettings& settings) {
    for (const std::string& name : names) {
        OVMathModel model;
        if (!bench::FillNamed(name, model)) return 2;
        Orvanta solver;
        OVFloatSolution continuous;
        double start = Now();
        solver.CalcFloatSolution(model, continuous);
        const double floatSeconds = Now() - start;
        OVIntSolution integer;
        OVSolveOptions options;
        options.m_nThreads = threads;
        OVSolveReport report;
        start = Now();
        orvanta_solver::SolveInt(model, integer, options, report, settings);
        const double intSeconds = Now() - start;
        std::printf("%-22s float %.17g hash %016llx | int %d status %d outcome %d hash %016llx "
                    "nodes %lld | %.3fs %.3fs\n",
                    name.c_str(), continuous.m_dObjective,
                    static_cast<unsigned long long>(
                        Hash(continuous.m_pValues, continuous.m_nNbOfValues)),
                    integer.m_nObjective, integer.m_nStatus, static_cast<int>(report.m_eOutcome),
                    static_cast<unsigned long long>(Hash(integer.m_pValues, integer.m_nNbOfValues)),
                    report.m_nNodes, floatSeconds, intSeconds);
        std::fflush(stdout);
    }
    return 0;
}

// How far a continuous vector is over the model's rows: activities summed in long double, the
// excess relative to max(1, right part).
struct Excess {
    int rowsOver = 0;
    double largest = 0;
};

Excess RowExcess(const OVMathModel& model, const double* x) {
    Excess excess;
    for (int i = 0; i < model.m_nNbOfRows; ++i) {
        const int* row = model.m_ppMatrix[i];
        if (row == nullptr) continue;
        long double activity = 0;
        for (int j = 0; j < model.m_nNbOfColumns; ++j)
            if (row[j] != 0) activity += x[j];
        const long double b = model.m_pRightPart == nullptr ? 0 : model.m_pRightPart[i];
        if (activity <= b) continue;
        ++excess.rowsOver;
        excess.largest = std::max(
            excess.largest, static_cast<double>((activity - b) / std::max<long double>(1, b)));
    }
    return excess;
}

int ContinuousLp(const std::vector<std::string>& names, int runs) {
    for (const std::string& name : names) {
        OVMathModel model;
        if (!bench::FillNamed(name, model)) return 2;
        Orvanta solver;
        OVFloatSolution continuous;
        double least = 1e300;
        for (int r = 0; r < runs; ++r) {
            const double start = Now();
            solver.CalcFloatSolution(model, continuous);
            least = std::min(least, Now() - start);
        }
        const Excess excess = RowExcess(model, continuous.m_pValues);
        std::printf("%-22s objective %.17g rows over %d largest excess %.3g time %.3fs\n",
                    name.c_str(), continuous.m_dObjective, excess.rowsOver, excess.largest,
                    least);
        std::fflush(stdout);
    }
    return 0;
}

int CheckVector(const std::string& name, const std::string& file) {
    OVMathModel model;
    if (!bench::FillNamed(name, model)) return 2;
    std::vector<double> x(static_cast<size_t>(model.m_nNbOfColumns), 0.0);
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // INDEX NAME VALUE: the first and third words.
        std::vector<std::string> words;
        size_t at = 0;
        while (words.size() < 3 && at < line.size()) {
            const size_t start = line.find_first_not_of(" \t", at);
            if (start == std::string::npos) break;
            const size_t end = std::min(line.size(), line.find_first_of(" \t", start));
            words.push_back(line.substr(start, end - start));
            at = end;
        }
        const double index = words.size() == 3 ? Number(words[0]) : -1;
        if (index < 0 || index >= model.m_nNbOfColumns) continue;
        double value = 0;
        std::from_chars(words[2].data(), words[2].data() + words[2].size(), value);
        x[static_cast<size_t>(index)] = value;
    }
    long double sum = 0;
    for (const double v : x) sum += v;
    const Excess excess = RowExcess(model, x.data());
    std::printf("%-22s objective %.17g rows over %d largest excess %.3g (%s)\n", name.c_str(),
                static_cast<double>(sum), excess.rowsOver, excess.largest, file.c_str());
    return 0;
}

int Scaling(const std::vector<std::string>& names, int threads, const SearchSettings& settings) {
    for (const std::string& name : names) {
        std::vector<OVMathModel> models(static_cast<size_t>(threads));
        for (OVMathModel& model : models)
            if (!bench::FillNamed(name, model)) return 2;
        std::vector<Run> sequential(models.size()), concurrent(models.size());
        double start = Now();
        for (size_t k = 0; k < models.size(); ++k) sequential[k] = Solve(models[k], settings);
        const double oneAfterOther = Now() - start;
        start = Now();
        std::vector<std::thread> pool;
        for (size_t k = 0; k < models.size(); ++k)
            pool.emplace_back([&, k] { concurrent[k] = Solve(models[k], settings); });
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

int Settings(const SearchSettings& settings) {
    for (const orvanta_solver::SettingRecord& record : orvanta_solver::SettingRecords())
        std::printf("%-22s %-12.10g [%g, %g] %s\n", record.name,
                    orvanta_solver::SettingValue(settings, record), record.least, record.most,
                    record.description);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_facade speed|scaling|allones|bounded|values|settings|"
                             "lp|check [--runs N] [--threads K] [--mark M] [--set NAME=VALUE]... "
                             "NAME...\n");
        return 2;
    }
    const std::string mode = argv[1];
    int runs = 1;
    double mark = 0;
    bool threadsGiven = false;
    int threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    SearchSettings settings;
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = static_cast<int>(Number(argv[++i]));
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<int>(Number(argv[++i]));
            threadsGiven = true;
        } else if (arg == "--mark" && i + 1 < argc) {
            mark = Number(argv[++i]);
        } else if (arg == "--set" && i + 1 < argc) {
            std::string problem;
            if (!orvanta_solver::SetSetting(settings, argv[++i], problem)) {
                std::fprintf(stderr, "%s: %s\n", argv[i], problem.c_str());
                return 2;
            }
        } else {
            names.push_back(arg);
        }
    }
    if (mode == "speed") return Speed(names, std::max(1, runs), settings);
    if (mode == "bounded" && names.size() >= 2)
        return Bounded({names.begin() + 1, names.end()}, Number(names[0]),
                       threadsGiven ? threads : 1, mark, settings);
    if (mode == "allones" && names.size() == 1)
        return Speed({"allones:" + names[0]}, 1, settings);
    if (mode == "values") return Values(names, threadsGiven ? threads : 1, settings);
    if (mode == "scaling") return Scaling(names, std::max(1, threads), settings);
    if (mode == "settings") return Settings(settings);
    if (mode == "lp") return ContinuousLp(names, std::max(1, runs));
    if (mode == "check" && names.size() == 2) return CheckVector(names[0], names[1]);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
