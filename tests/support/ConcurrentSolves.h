// Concurrent solves against sequential ones, for the suite's concurrency test and the stress
// program (tests/stress, run at length under ThreadSanitizer by tools/tsan.sh): each thread solves
// its own models in both variants, round after round, while the others do the same, and every
// result must equal, bit for bit, that of the same solve run alone before the threads start. A
// solver layer that shared anything between calls (engine state, buffers, a handler) shows up as
// a different answer, or as a race report under ThreadSanitizer.
#ifndef ORVANTA_TESTS_CONCURRENTSOLVES_H
#define ORVANTA_TESTS_CONCURRENTSOLVES_H

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <thread>
#include <vector>

#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/Orvanta.h"

namespace concurrent_solves {

struct Result {
    std::vector<double> floats;
    double floatObjective = 0;
    std::vector<int> ints;
    int intObjective = 0;
    int status = 0;

    bool operator==(const Result& other) const {
        return floats == other.floats && floatObjective == other.floatObjective &&
               ints == other.ints && intObjective == other.intObjective && status == other.status;
    }
    // Both variants delivered a value per column and the integer optimum was proven.
    bool Solved(OVMathModel& model) const {
        const std::size_t columns = static_cast<std::size_t>(model.GetNbOfColumns());
        return floats.size() == columns && ints.size() == columns && status == 1;
    }
};

// How many integer solves run at the same moment, and the most seen at once: solves that waited
// for each other (a lock in the solver layer) never get past 1.
struct InFlight {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    void Enter() {
        const int count = now.fetch_add(1) + 1;
        int seen = most.load();
        while (count > seen && !most.compare_exchange_weak(seen, count)) {
        }
    }
    void Leave() { now.fetch_sub(1); }
};

inline Result SolveBoth(OVMathModel& model, InFlight* inFlight = nullptr) {
    Orvanta facade;
    OVFloatSolution floats;
    OVIntSolution ints;
    facade.CalcFloatSolution(model, floats);
    if (inFlight != nullptr) inFlight->Enter();
    facade.CalcIntSolution(model, ints);
    if (inFlight != nullptr) inFlight->Leave();
    Result result;
    result.floats.assign(floats.m_pValues, floats.m_pValues + floats.m_nNbOfValues);
    result.floatObjective = floats.m_dObjective;
    result.ints.assign(ints.m_pValues, ints.m_pValues + ints.m_nNbOfValues);
    result.intObjective = ints.m_nObjective;
    result.status = ints.m_nStatus;
    return result;
}

// models[t] are the models of thread t. Solves them one after another first, then on one thread
// per entry, all at once, `rounds` times (each thread walks its models in an order of its own, so
// that different sizes overlap). Returns the number of concurrent results that differ from the
// sequential ones, or -1 when a sequential solve failed (it would make every later failure look
// like agreement). Each difference is named on stderr. inFlight, when given, counts the integer
// solves that overlap.
inline long MismatchesOfConcurrentSolves(std::vector<std::vector<OVMathModel>>& models, int rounds,
                                         InFlight* inFlight = nullptr) {
    std::vector<std::vector<Result>> expected(models.size());
    for (std::size_t t = 0; t < models.size(); ++t)
        for (OVMathModel& model : models[t]) {
            expected[t].push_back(SolveBoth(model));
            if (!expected[t].back().Solved(model)) return -1;
        }
    std::atomic<long> mismatches{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < models.size(); ++t)
        threads.emplace_back([&, t] {
            std::vector<OVMathModel>& mine = models[t];
            for (int round = 0; round < rounds; ++round)
                for (std::size_t k = 0; k < mine.size(); ++k) {
                    const std::size_t m = (k + t + static_cast<std::size_t>(round)) % mine.size();
                    if (SolveBoth(mine[m], inFlight) == expected[t][m]) continue;
                    mismatches.fetch_add(1);
                    std::fprintf(stderr, "mismatch: thread %zu, round %d, model %zu\n", t, round, m);
                }
        });
    for (std::thread& thread : threads) thread.join();
    return mismatches.load();
}

}  // namespace concurrent_solves

#endif
