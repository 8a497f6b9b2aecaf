/*
 * Plans and runs one round of searches under a shared node budget. Round asks each search that has
 * not ended for its runs, cuts their node requests to what is left through SplitNodes, runs them
 * through RunSideBySide and returns one Level per planned run. Seeds and nodes are settled before
 * a run starts, so they do not hang on thread timing. A search that throws, while planned or while
 * run, goes into ended_ and is passed over in later rounds.
 */
#include "Scheduler.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <numeric>
#include <utility>

#include "SideBySide.h"

namespace orvanta_solver {

std::vector<long long> SplitNodes(const std::vector<long long>& wanted, long long left) {
    const size_t count = wanted.size();
    std::vector<long long> given(count, 0);
    long long room = left;
    bool fits = true;
    // Taking each request off the room, instead of summing them, keeps very large requests from
    // overflowing.
    for (const long long nodes : wanted) {
        if (nodes > room) fits = false;
        if (!fits) break;
        room -= nodes;
    }
    if (fits) return wanted;
    if (count == 1) return {left};
    // Too few nodes for one each: the earliest runs get them, so 2 nodes for 3 runs give {1, 1,
    // 0}.
    if (left < static_cast<long long>(count)) {
        for (size_t k = 0; k < static_cast<size_t>(std::max(0LL, left)); ++k) given[k] = 1;
        return given;
    }
    double total = 0;
    for (const long long nodes : wanted) total += static_cast<double>(nodes);
    long long rest = left;
    for (size_t k = 0; k + 1 < count; ++k) {
        const double share = static_cast<double>(wanted[k]) / total;
        // Holds back one node for each later run. Requests {750, 1, 249} with 10 left become {7,
        // 1, 2}: the middle share rounds down to 0 and is lifted to 1, and the last run takes the
        // rest.
        const long long most = rest - static_cast<long long>(count - 1 - k);
        given[k] = std::clamp(static_cast<long long>(share * static_cast<double>(left)), 1LL, most);
        rest -= given[k];
    }
    given[count - 1] = rest;
    return given;
}

bool Scheduler::Ended(const Search& search) const {
    // Searches are told apart by address, so the caller must pass the same objects in every round.
    return std::find(ended_.begin(), ended_.end(), &search) != ended_.end();
}

void Scheduler::End(const Search& search) {
    if (!Ended(search)) ended_.push_back(&search);
}

std::vector<Level> Scheduler::Round(const std::vector<Search*>& list, const RoundStart& start,
                                    long long nodesLeft, int threads,
                                    const std::vector<Search*>& runOrder) {
    struct Planned {
        Search* search;
        int index;
        Ask ask;
        std::uint64_t seed;
        long long nodes;
        bool runs;
    };
    std::vector<Planned> plan;
    for (Search* search : list) {
        if (Ended(*search)) continue;
        bool alone = false;
        const size_t planned = plan.size();
        try {
            const int runs = search->Runs(start);
            for (int k = 0; k < runs; ++k) {
                const Ask ask = search->Wants(start, k);
                plan.push_back({search, k, ask, ask.seeded ? ++seeds_ : 0, ask.nodes, true});
            }
            alone = runs > 0 && search->Alone(start);
        } catch (...) {
            // Drops the runs this search had already planned; the seeds they drew stay used.
            plan.erase(plan.begin() + static_cast<std::ptrdiff_t>(planned), plan.end());
            End(*search);
        }
        // Searches earlier in the list keep their planned runs; only later ones are left out.
        if (alone) break;
    }
    std::vector<long long> wanted;
    for (const Planned& run : plan)
        if (run.ask.counted) wanted.push_back(run.ask.nodes);
    const std::vector<long long> given = SplitNodes(wanted, nodesLeft);
    size_t next = 0;
    for (Planned& run : plan) {
        if (!run.ask.counted) continue;
        run.nodes = given[next++];
        // A run that asks for its root alone (no nodes) needs only that the limit is not reached.
        run.runs = nodesLeft > 0 && (run.nodes > 0 || run.ask.nodes == 0);
    }

    // One thread runs them in runOrder's order of their searches (the list's without one); once
    // one settles the round the rest are left out. (With several they all run, so that the nodes
    // too are the same every time.) The results go back in the list's order.
    std::vector<size_t> order(plan.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (threads <= 1 && !runOrder.empty()) {
        // A search missing from runOrder ranks after all listed ones, and the stable sort keeps
        // list order among equals.
        const auto rank = [&runOrder](const Search* search) {
            return std::find(runOrder.begin(), runOrder.end(), search) - runOrder.begin();
        };
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return rank(plan[a].search) < rank(plan[b].search);
        });
    }
    std::atomic<bool> settled{false};
    std::vector<std::function<Level()>> tasks;
    tasks.reserve(plan.size());
    for (const size_t k : order)
        tasks.emplace_back([this, &run = plan[k], &start, &settled, alone = threads <= 1]() {
            if (!run.runs || (alone && settled)) return Level{};
            Level level;
            try {
                if (beforeRun_) beforeRun_(run.search->Name());
                level = run.search->Run(RunStart{start, run.index, run.nodes, run.seed});
            } catch (...) {
                level = Level{};
                level.failed = true;
            }
            if (level.settles) settled = true;
            return level;
        });
    const std::vector<Level> ran = RunSideBySide(tasks, threads);
    std::vector<Level> levels(plan.size());
    for (size_t k = 0; k < order.size(); ++k) levels[order[k]] = ran[k];
    // Ending waits until the tasks are done, so ended_ changes on the calling thread only; one
    // failed run ends its whole search.
    for (size_t k = 0; k < plan.size(); ++k)
        if (levels[k].failed) End(*plan[k].search);
    return levels;
}

}  // namespace orvanta_solver
