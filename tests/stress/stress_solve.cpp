// Concurrent solves under load, for the ThreadSanitizer build (tools/tsan.sh): several threads,
// each solving its own models of different sizes in both variants round after round, while the
// others do the same. Every result must equal, bit for bit, the result of the same solve run alone
// before the threads start; a solver layer that shared anything between calls (engine state,
// buffers, a handler) would show up here as a race report or as a different answer.
//
// Usage: orvanta_stress [rounds] [threads]   (defaults 50 and 8). Prints one summary line on
// stdout; anything on stderr is a report. Exits 1 on a mismatch.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "TestModels.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"

namespace {

using test_models::FillRandom;

struct Result {
    std::vector<double> floats;
    double floatObjective = 0;
    std::vector<int> ints;
    int intObjective = 0;
    int status = 0;

    bool operator==(const Result& other) const {
        return floats == other.floats && floatObjective == other.floatObjective && ints == other.ints &&
               intObjective == other.intObjective && status == other.status;
    }
};

Result SolveBoth(OVMathModel& model) {
    Orvanta facade;
    OVFloatSolution floats;
    OVIntSolution ints;
    facade.CalcFloatSolution(model, floats);
    facade.CalcIntSolution(model, ints);
    Result result;
    result.floats.assign(floats.m_pValues, floats.m_pValues + floats.m_nNbOfValues);
    result.floatObjective = floats.m_dObjective;
    result.ints.assign(ints.m_pValues, ints.m_pValues + ints.m_nNbOfValues);
    result.intObjective = ints.m_nObjective;
    result.status = ints.m_nStatus;
    return result;
}

// The models of thread t: three random models whose sizes and densities differ from thread to
// thread and from each other, and on every fourth thread the test model.
std::vector<OVMathModel> ModelsOf(int t) {
    std::vector<OVMathModel> models(t % 4 == 0 ? 4 : 3);
    const unsigned seed = 1000u * static_cast<unsigned>(t);
    FillRandom(models[0], 12 + 3 * t, 16 + 2 * t, 0.25, seed + 1);
    FillRandom(models[1], 40 + 5 * t, 30 + 4 * t, 0.08, seed + 2);
    FillRandom(models[2], 80 + 10 * t, 120 + 6 * t, 0.03, seed + 3);
    if (models.size() == 4) models[3].SetTestData();
    return models;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;
    const int threadCount = argc > 2 ? std::atoi(argv[2]) : 8;
    if (rounds < 1 || threadCount < 1) {
        std::fprintf(stderr, "usage: orvanta_stress [rounds >= 1] [threads >= 1]\n");
        return 2;
    }

    std::vector<std::vector<OVMathModel>> models;
    std::vector<std::vector<Result>> expected;
    for (int t = 0; t < threadCount; ++t) {
        models.push_back(ModelsOf(t));
        expected.emplace_back();
        for (OVMathModel& model : models.back()) {
            expected.back().push_back(SolveBoth(model));
            // A reference that failed would make every later failure look like agreement.
            const Result& r = expected.back().back();
            if (static_cast<int>(r.floats.size()) != model.GetNbOfColumns() ||
                static_cast<int>(r.ints.size()) != model.GetNbOfColumns() || r.status != 1) {
                std::fprintf(stderr, "the sequential solve of model %zu of thread %d failed\n",
                             expected.back().size() - 1, t);
                return 1;
            }
        }
    }

    std::atomic<long> solves{0};
    std::atomic<long> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            std::vector<OVMathModel>& mine = models[static_cast<size_t>(t)];
            for (int round = 0; round < rounds; ++round) {
                // Each thread walks its models in its own order, so different sizes overlap.
                for (size_t k = 0; k < mine.size(); ++k) {
                    const size_t m = (k + static_cast<size_t>(t + round)) % mine.size();
                    if (!(SolveBoth(mine[m]) == expected[static_cast<size_t>(t)][m])) {
                        mismatches.fetch_add(1);
                        std::fprintf(stderr, "mismatch: thread %d, round %d, model %zu\n", t, round, m);
                    }
                    solves.fetch_add(2);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::printf("stress: %d threads x %d rounds: %ld solves, %ld differ from the sequential ones\n",
                threadCount, rounds, solves.load(), mismatches.load());
    return mismatches.load() == 0 ? 0 : 1;
}
