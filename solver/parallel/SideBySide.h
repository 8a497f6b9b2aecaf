// Runs independent tasks on a few threads, the calling one among them, and hands back their
// results in the tasks' order, whatever order they ended in.
#ifndef ORVANTA_SOLVER_SIDEBYSIDE_H
#define ORVANTA_SOLVER_SIDEBYSIDE_H

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace orvanta_solver {

// Runs every task once, on up to `threads` threads. An exception of a task is raised again once
// all have ended: the first in the tasks' order. Threads that cannot be started leave their
// share to the others.
template <class Result>
std::vector<Result> RunSideBySide(const std::vector<std::function<Result()>>& tasks, int threads) {
    std::vector<Result> results(tasks.size());
    std::vector<std::exception_ptr> errors(tasks.size());
    std::atomic<size_t> next{0};
    const auto work = [&]() {
        for (size_t k = next++; k < tasks.size(); k = next++) {
            try {
                results[k] = tasks[k]();
            } catch (...) {
                errors[k] = std::current_exception();
            }
        }
    };
    const size_t wanted = std::min(tasks.size(), static_cast<size_t>(std::max(1, threads)));
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(wanted);
        while (helpers.size() + 1 < wanted) helpers.emplace_back(work);
    } catch (...) {
        // No more threads (or no room to keep one): those started share the tasks.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
    return results;
}

}  // namespace orvanta_solver

#endif
