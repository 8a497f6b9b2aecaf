// The searches of the integer search as plug-ins, and the scheduler that runs a list of them a
// round at a time. Every search has one face: its name, how many runs it makes in a round (none:
// it sits the round out), what each run asks for (nodes, counted against the node limit or not,
// and a seed), and the run itself from the round's start. The scheduler asks them in list order,
// hands out the seeds and the nodes that the node limit leaves in that order, runs the round's
// runs side by side and hands their results back in list order: a round depends on the list, its
// start and node counts alone, never on the clock or on which thread ended first. A search that
// fails (raises) ends there for the rest of the solve; the round and the solve go on without it.
#ifndef ORVANTA_SOLVER_SCHEDULER_H
#define ORVANTA_SOLVER_SCHEDULER_H

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace orvanta_solver {

// What one run of a search found and proved.
struct Level {
    std::vector<double> solution;  // better than the round's incumbent, whole, keeping every row
    bool complete = false;         // ran to its end: nothing better than `solution` exists
    bool abandoned = false;        // the engine gave up on it
    double bound = std::numeric_limits<double>::infinity();  // whole, proven for every solution
    long long nodes = 0;
    // Nothing that the round's other runs find can be better (a solution at the bound, or the
    // incumbent proven optimal): on one thread the runs after it are left out.
    bool settles = false;
    bool failed = false;  // the run raised; the scheduler has ended its search
};

// Where a round starts: the incumbent and its objective, the bound proven so far, and the
// round's node budget (the unit of every tree search's nodes).
struct RoundStart {
    const std::vector<double>& incumbent;
    double best;
    double bound;
    long long budget;
};

// What one run asks for: its nodes, counted against the node limit when `counted` (and then split
// by the scheduler where the limit leaves fewer), and whether it takes a seed of its own.
struct Ask {
    long long nodes = 0;
    bool counted = false;
    bool seeded = false;
};

// One run as the scheduler hands it out: the round, the run's index within its search's runs,
// its nodes and its seed (0 for a run without one).
struct RunStart {
    const RoundStart& round;
    int index;
    long long nodes;
    std::uint64_t seed;
};

class Search {
public:
    Search() = default;
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;
    virtual ~Search() = default;

    virtual const char* Name() const = 0;
    // The runs it makes in this round, asked on the scheduler's thread before any run starts, in
    // list order; a search makes the engine objects of its runs here, so that they are copied on
    // one thread.
    virtual int Runs(const RoundStart& start) = 0;
    // Asked after Runs: true when the searches after it in the list sit this round out.
    virtual bool Alone(const RoundStart& /*start*/) const { return false; }
    virtual Ask Wants(const RoundStart& start, int index) const = 0;
    // Runs on any of the round's threads, beside the other runs.
    virtual Level Run(const RunStart& start) = 0;
};

class Scheduler {
public:
    // The results of the round's runs in list order (a run that the node limit leaves out, or
    // that one thread leaves out after a settling result, gives an empty Level). nodesLeft: what
    // the node limit leaves (the most a long long holds without one).
    // runOrder (the searches of the list in another order, or empty for the list's): the order
    // in which one thread runs them, so that a cheap search comes before dear ones under a time
    // limit; seeds, nodes and results keep the list's order.
    std::vector<Level> Round(const std::vector<Search*>& list, const RoundStart& start,
                             long long nodesLeft, int threads,
                             const std::vector<Search*>& runOrder = {});
    // Whether a search has failed and ended.
    bool Ended(const Search& search) const;
    // For tests: called with the search's name on the run's thread before each run; what it
    // raises is that run's failure.
    void BeforeEachRun(std::function<void(const char*)> hook) { beforeRun_ = std::move(hook); }

private:
    void End(const Search& search);

    std::function<void(const char*)> beforeRun_;
    std::uint64_t seeds_ = 0;
    std::vector<const Search*> ended_;
};

// The nodes of runs that ask for `wanted` (counted against a node limit that leaves `left`): all
// they ask when that fits; otherwise in proportion to what they ask, in list order, each at least
// one while there are enough (with fewer nodes than runs, the first runs get one each), the last
// what is left.
std::vector<long long> SplitNodes(const std::vector<long long>& wanted, long long left);

}  // namespace orvanta_solver

#endif
