// A search that lasts across rounds: it runs on a thread of its own, and between rounds it waits
// at a node count that the next round raises, so a search that one round's nodes do not end goes
// on where it stopped instead of starting again. Where it stops depends on node counts alone, so
// it repeats for the same model and options.
#ifndef ORVANTA_SOLVER_LASTINGSEARCH_H
#define ORVANTA_SOLVER_LASTINGSEARCH_H

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace orvanta_solver {

// Hands the node budget between the rounds and the search. The search asks Proceed at every node
// and waits there while it has used what the rounds gave it.
class NodeGate {
public:
    // The search's side, from any number of its threads at once: false once it is to end; waits
    // while nodes reaches the budget.
    bool Proceed(long long nodes) {
        std::unique_lock<std::mutex> lock(mutex_);
        nodes_ = nodes;
        while (nodes >= allowed_ && !cancelled_) {
            running_ = false;
            changed_.notify_all();
            changed_.wait(lock, [this] { return running_ || cancelled_; });
        }
        return !cancelled_;
    }
    // The search's side, once it has returned.
    void Ended() {
        const std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    // The rounds' side: lets the search run to `allowed` nodes in all and waits until it is
    // there or has ended, calling tick (if given) at once and every kTick meanwhile (a stop that
    // tick hears is then honoured at the search's next node, however few nodes this run has);
    // true once it has ended.
    bool RunTo(long long allowed, const std::function<void()>& tick) {
        if (tick) tick();
        std::unique_lock<std::mutex> lock(mutex_);
        allowed_ = allowed;
        running_ = true;
        changed_.notify_all();
        const auto there = [this] { return !running_ || ended_; };
        while (!there()) {
            if (!tick) {
                changed_.wait(lock, there);
            } else if (!changed_.wait_for(lock, kTick, there)) {
                lock.unlock();
                tick();
                lock.lock();
            }
        }
        return ended_;
    }
    // The search ends at its next node.
    void Cancel() {
        const std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }
    long long Nodes() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return nodes_;
    }

private:
    static constexpr std::chrono::milliseconds kTick{20};

    std::mutex mutex_;
    std::condition_variable changed_;
    long long allowed_ = 0;
    long long nodes_ = 0;
    bool running_ = false;
    bool ended_ = false;
    bool cancelled_ = false;
};

// Runs search(gate) on its own thread, which starts work at the first RunTo. Destroying it ends
// the search at its next node and waits for it.
template <class Result>
class LastingSearch {
public:
    // Raises what std::thread raises when no thread can be started.
    explicit LastingSearch(std::function<Result(NodeGate&)> search)
        : search_(std::move(search)), thread_([this] { Run(); }) {}
    ~LastingSearch() {
        gate_.Cancel();
        thread_.join();
    }
    LastingSearch(const LastingSearch&) = delete;
    LastingSearch& operator=(const LastingSearch&) = delete;

    // Lets the search run to `allowed` nodes in all, calling tick (if given) on this thread
    // every little while meanwhile. True, with its result in `result`, once it has ended; an
    // exception of the search is raised here.
    bool RunTo(long long allowed, Result& result, const std::function<void()>& tick = {}) {
        if (!gate_.RunTo(allowed, tick)) return false;
        if (error_) std::rethrow_exception(error_);
        result = result_;
        return true;
    }
    long long Nodes() { return gate_.Nodes(); }

private:
    void Run() {
        try {
            if (gate_.Proceed(0)) result_ = search_(gate_);
        } catch (...) {
            error_ = std::current_exception();
        }
        gate_.Ended();
    }

    NodeGate gate_;
    std::function<Result(NodeGate&)> search_;
    Result result_{};
    std::exception_ptr error_;
    std::thread thread_;  // last: it starts once the rest is built
};

}  // namespace orvanta_solver

#endif
