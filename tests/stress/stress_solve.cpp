// Concurrent solves under load, for the ThreadSanitizer build (tools/tsan.sh): several threads,
// each solving models of its own, of different sizes, round after round (ConcurrentSolves.h).
//
// Usage: orvanta_stress [rounds] [threads]   (defaults 50 and 8). Prints one summary line on
// stdout; anything on stderr is a report. Exits 1 on a mismatch.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ConcurrentSolves.h"
#include "TestModels.h"
#include "orvanta/OVMathModel.h"

namespace {

using test_models::FillRandom;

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
    for (int t = 0; t < threadCount; ++t) models.push_back(ModelsOf(t));
    concurrent_solves::InFlight inFlight;
    const long mismatches =
        concurrent_solves::MismatchesOfConcurrentSolves(models, rounds, &inFlight);
    if (mismatches < 0) {
        std::fprintf(stderr, "a sequential solve failed\n");
        return 1;
    }
    const int most = inFlight.most.load();
    std::printf("stress: %d threads x %d rounds: %ld results differ from the sequential ones; "
                "at most %d integer solves ran at once\n",
                threadCount, rounds, mismatches, most);
    // Integer solves that never overlap were serialised by something shared.
    if (threadCount > 1 && most < 2) {
        std::fprintf(stderr, "the integer solves never ran at the same time\n");
        return 1;
    }
    return mismatches == 0 ? 0 : 1;
}
