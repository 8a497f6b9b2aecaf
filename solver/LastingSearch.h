// A search that lasts across rounds: it runs on a thread of its own, and between rounds it waits
// at a node count that the next round raises, so a search that one round's nodes do not end goes
// on where it stopped instead of starting again. Where it stops depends on node counts alone, so
// it repeats for the same model and options. Free of engine headers.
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
    // The search's side: false once it is to end; waits while nodes reaches the budget.
    bool Proceed(long long nodes) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_nodes = nodes;
        while (nodes >= m_allowed && !m_cancelled) {
            m_running = false;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_running || m_cancelled; });
        }
        return !m_cancelled;
    }
    // The search's side, once it has returned.
    void Ended() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    // The rounds' side: lets the search run to `allowed` nodes in all and waits until it is
    // there or has ended, calling tick (if given) every kTick meanwhile; true once it has ended.
    bool RunTo(long long allowed, const std::function<void()>& tick) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_allowed = allowed;
        m_running = true;
        m_changed.notify_all();
        const auto there = [this] { return !m_running || m_ended; };
        while (!there()) {
            if (!tick) {
                m_changed.wait(lock, there);
            } else if (!m_changed.wait_for(lock, kTick, there)) {
                lock.unlock();
                tick();
                lock.lock();
            }
        }
        return m_ended;
    }
    // The search ends at its next node.
    void Cancel() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
        m_changed.notify_all();
    }
    long long Nodes() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_nodes;
    }

private:
    static constexpr std::chrono::milliseconds kTick{20};

    std::mutex m_mutex;
    std::condition_variable m_changed;
    long long m_allowed = 0;
    long long m_nodes = 0;
    bool m_running = false;
    bool m_ended = false;
    bool m_cancelled = false;
};

// Runs search(gate) on its own thread, which starts work at the first RunTo. Destroying it ends
// the search at its next node and waits for it.
template <class Result>
class LastingSearch {
public:
    // Raises what std::thread raises when no thread can be started.
    explicit LastingSearch(std::function<Result(NodeGate&)> search)
        : m_search(std::move(search)), m_thread([this] { Run(); }) {}
    ~LastingSearch() {
        m_gate.Cancel();
        m_thread.join();
    }
    LastingSearch(const LastingSearch&) = delete;
    LastingSearch& operator=(const LastingSearch&) = delete;

    // Lets the search run to `allowed` nodes in all, calling tick (if given) on this thread
    // every little while meanwhile. True, with its result in `result`, once it has ended; an
    // exception of the search is raised here.
    bool RunTo(long long allowed, Result& result, const std::function<void()>& tick = {}) {
        if (!m_gate.RunTo(allowed, tick)) return false;
        if (m_error) std::rethrow_exception(m_error);
        result = m_result;
        return true;
    }
    long long Nodes() { return m_gate.Nodes(); }

private:
    void Run() {
        try {
            if (m_gate.Proceed(0)) m_result = m_search(m_gate);
        } catch (...) {
            m_error = std::current_exception();
        }
        m_gate.Ended();
    }

    NodeGate m_gate;
    std::function<Result(NodeGate&)> m_search;
    Result m_result{};
    std::exception_ptr m_error;
    std::thread m_thread;  // last: it starts once the rest is built
};

}  // namespace orvanta_solver

#endif
