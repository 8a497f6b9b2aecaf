#include "LocalSearch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "Splitmix.h"

namespace orvanta_solver {

namespace {

// The watch is asked this often (in steps), and calls the callback when it is due: its clock
// costs more than a step.
constexpr long long kStepsPerLook = 64;
// Each factor of the odds against keeping a worse solution is capped here (their product then
// fits in 64 bits).
constexpr long long kMostOdds = 1LL << 20;

// The solution under change, with the room of every row and the columns of every row, and a log
// of the changes since the last checkpoint so that a worse result can be undone.
class Packing {
public:
    Packing(const PackingProblem& problem, const std::vector<double>& x, std::uint64_t seed,
            long long effort, size_t mostCandidates)
        : problem_(problem),
          value_(static_cast<size_t>(problem.columns)),
          upper_(static_cast<size_t>(problem.columns)),
          room_(static_cast<size_t>(problem.rows)),
          rowStarts_(static_cast<size_t>(problem.rows) + 1, 0),
          rowColumns_(problem.rowIndices.size()),
          mark_(static_cast<size_t>(problem.rows), 0),
          seen_(static_cast<size_t>(problem.columns), 0),
          hits_(static_cast<size_t>(problem.columns), 0),
          full_(static_cast<size_t>(problem.columns), 0),
          done_(static_cast<size_t>(problem.columns), 0),
          queued_(static_cast<size_t>(problem.columns), 0),
          effort_(effort),
          mostCandidates_(mostCandidates),
          draws_(seed) {
        for (int i = 0; i < problem.rows; ++i)
            room_[static_cast<size_t>(i)] =
                static_cast<long long>(problem.rowUpper[static_cast<size_t>(i)]);
        for (const int r : problem.rowIndices) ++rowStarts_[static_cast<size_t>(r) + 1];
        for (size_t i = 0; i < static_cast<size_t>(problem.rows); ++i)
            rowStarts_[i + 1] += rowStarts_[i];
        std::vector<int> fill(rowStarts_.begin(), rowStarts_.end() - 1);
        for (int j = 0; j < problem.columns; ++j) {
            upper_[static_cast<size_t>(j)] =
                static_cast<long long>(problem.columnUpper[static_cast<size_t>(j)]);
            for (const int* r = RowsBegin(j); r != RowsEnd(j); ++r)
                rowColumns_[static_cast<size_t>(fill[static_cast<size_t>(*r)]++)] = j;
        }
        for (int j = 0; j < problem.columns; ++j) {
            Change(j, static_cast<long long>(x[static_cast<size_t>(j)]));
        }
        log_.clear();
    }

    long long Objective() const { return objective_; }
    // Whether the cells looked at so far have used up the effort.
    bool Spent() const { return work_ >= effort_; }
    std::vector<double> Values() const {
        return std::vector<double>(value_.begin(), value_.end());
    }
    void Checkpoint() { log_.clear(); }
    // Back to the solution x, a local optimum found before.
    void Reset(const std::vector<double>& x) {
        for (int j = 0; j < problem_.columns; ++j)
            Apply(j, static_cast<long long>(x[static_cast<size_t>(j)]) -
                         value_[static_cast<size_t>(j)]);
        log_.clear();
        freed_.clear();
    }
    void Undo() {
        while (!log_.empty()) {
            const auto change = log_.back();
            log_.pop_back();
            Apply(change.first, -change.second);
        }
        freed_.clear();
    }

    // Moves until none is left: the local optimum. Rows that gained room may let columns rise
    // or make new moves for the columns around them.
    void Descend() {
        for (;;) {
            // Rooms only shrink while the freed rows are looked at, so each column once will do.
            ++batch_;
            while (!freed_.empty()) {
                const int r = freed_.back();
                freed_.pop_back();
                Freed(r);
            }
            // A right part near 2^31 can leave room for as many moves: the effort bounds them.
            if (queue_.empty() || Spent()) return;
            const int a = queue_.back();
            queue_.pop_back();
            queued_[static_cast<size_t>(a)] = 0;
            if (value_[static_cast<size_t>(a)] > 0) TryMove(a);
        }
    }

    // Every row counts as freed and every column with a value is queued, in random order: the
    // first descent raises what can rise and tries every move.
    void QueueAll() {
        for (int r = 0; r < problem_.rows; ++r) freed_.push_back(r);
        for (int j = 0; j < problem_.columns; ++j) Queue(j);
        for (size_t k = queue_.size(); k > 1; --k)
            std::swap(queue_[k - 1], queue_[draws_.Below(k)]);
    }

    // Forces `count` random columns up by one, mending each row they overfill by lowering random
    // others of its columns; Descend then raises what the freed room allows.
    void Perturb(int count) {
        for (int n = 0; n < count; ++n) {
            int j = -1;
            for (int tries = 0; tries < 8 && j < 0; ++tries) {
                const int k =
                    static_cast<int>(draws_.Below(static_cast<size_t>(problem_.columns)));
                if (value_[static_cast<size_t>(k)] < upper_[static_cast<size_t>(k)]) j = k;
            }
            if (j < 0) continue;
            Change(j, 1);
            for (const int* r = RowsBegin(j); r != RowsEnd(j); ++r) {
                while (room_[static_cast<size_t>(*r)] < 0) {
                    // A row that j fills alone is mended by j itself.
                    const int c = RandomHolder(*r, j);
                    Change(c < 0 ? j : c, -1);
                }
            }
            Queue(j);
        }
    }

private:
    const int* RowsBegin(int j) const { return RowsOf(problem_, j).begin(); }
    const int* RowsEnd(int j) const { return RowsOf(problem_, j).end(); }
    const int* ColumnsBegin(int r) const {
        return rowColumns_.data() + rowStarts_[static_cast<size_t>(r)];
    }
    const int* ColumnsEnd(int r) const {
        return rowColumns_.data() + rowStarts_[static_cast<size_t>(r) + 1];
    }

    // Keeps, for every column, the count of its rows without room.
    void Apply(int j, long long amount) {
        value_[static_cast<size_t>(j)] += amount;
        objective_ += amount;
        work_ += RowsEnd(j) - RowsBegin(j);
        for (const int* r = RowsBegin(j); r != RowsEnd(j); ++r) {
            long long& room = room_[static_cast<size_t>(*r)];
            const bool wasFull = room <= 0;
            room -= amount;
            const bool full = room <= 0;
            if (wasFull == full) continue;
            work_ += ColumnsEnd(*r) - ColumnsBegin(*r);
            for (const int* c = ColumnsBegin(*r); c != ColumnsEnd(*r); ++c)
                full_[static_cast<size_t>(*c)] += full ? 1 : -1;
            if (!full) freed_.push_back(*r);
        }
    }
    void Change(int j, long long amount) {
        Apply(j, amount);
        log_.emplace_back(j, amount);
    }

    void Queue(int j) {
        if (queued_[static_cast<size_t>(j)] || value_[static_cast<size_t>(j)] == 0) return;
        queued_[static_cast<size_t>(j)] = 1;
        queue_.push_back(j);
    }
    // How far column j can rise.
    long long Headroom(int j) {
        work_ += RowsEnd(j) - RowsBegin(j);
        long long least = upper_[static_cast<size_t>(j)] - value_[static_cast<size_t>(j)];
        for (const int* r = RowsBegin(j); r != RowsEnd(j); ++r)
            least = std::min(least, room_[static_cast<size_t>(*r)]);
        return least;
    }

    // Row r has gained room: a column of it with no full row left rises as far as it can, and
    // the columns holding the full rows of the others are queued, as they may free them now.
    void Freed(int r) {
        if (room_[static_cast<size_t>(r)] <= 0) return;
        work_ += ColumnsEnd(r) - ColumnsBegin(r);
        for (const int* c = ColumnsBegin(r); c != ColumnsEnd(r); ++c) {
            const auto k = static_cast<size_t>(*c);
            if (value_[k] >= upper_[k] || done_[k] == batch_) continue;
            done_[k] = batch_;
            if (full_[k] == 0) {
                Change(*c, Headroom(*c));
                continue;
            }
            QueueFreeing(*c);
        }
    }

    // Queues the columns that hold every full row of c: lowering one of them lets c rise. Each
    // holder is counted in the full rows' column lists.
    void QueueFreeing(int c) {
        ++visit_;
        int first = -1;
        work_ += RowsEnd(c) - RowsBegin(c);
        for (const int* q = RowsBegin(c); q != RowsEnd(c); ++q) {
            if (room_[static_cast<size_t>(*q)] > 0) continue;
            const bool isFirst = first < 0;
            if (isFirst) first = *q;
            work_ += ColumnsEnd(*q) - ColumnsBegin(*q);
            for (const int* h = ColumnsBegin(*q); h != ColumnsEnd(*q); ++h) {
                const auto k = static_cast<size_t>(*h);
                if (isFirst) {
                    seen_[k] = visit_;
                    hits_[k] = 1;
                } else if (seen_[k] == visit_) {
                    ++hits_[k];
                }
            }
        }
        const int need = full_[static_cast<size_t>(c)];
        for (const int* h = ColumnsBegin(first); h != ColumnsEnd(first); ++h)
            if (*h != c && value_[static_cast<size_t>(*h)] > 0 &&
                hits_[static_cast<size_t>(*h)] == need)
                Queue(*h);
    }

    // A random column of row r other than `except` with a value above 0, or -1.
    int RandomHolder(int r, int except) {
        const int* begin = ColumnsBegin(r);
        const auto n = static_cast<size_t>(ColumnsEnd(r) - begin);
        if (n == 0) return -1;
        const size_t first = draws_.Below(n);
        for (size_t k = 0; k < n; ++k) {
            const int c = begin[(first + k) % n];
            if (c != except && value_[static_cast<size_t>(c)] > 0) return c;
        }
        return -1;
    }

    // One unit of a to one each of two other columns, if a pair fits in the room it frees. (Two
    // units into one column never fit: its full rows gain one unit.)
    bool TryMove(int a) {
        // Rows of a get one unit more room; every column that can rise then holds one of a's
        // full rows (the solution leaves no column that can rise as it is).
        ++visit_;
        touched_.clear();
        work_ += RowsEnd(a) - RowsBegin(a);
        for (const int* r = RowsBegin(a); r != RowsEnd(a); ++r) {
            if (room_[static_cast<size_t>(*r)] != 0) continue;
            work_ += ColumnsEnd(*r) - ColumnsBegin(*r);
            for (const int* c = ColumnsBegin(*r); c != ColumnsEnd(*r); ++c) {
                const auto k = static_cast<size_t>(*c);
                if (*c == a || value_[k] >= upper_[k]) continue;
                if (seen_[k] != visit_) {
                    seen_[k] = visit_;
                    hits_[k] = 0;
                    touched_.push_back(*c);
                }
                ++hits_[k];
            }
        }
        candidates_.clear();
        for (const int c : touched_)
            if (hits_[static_cast<size_t>(c)] == full_[static_cast<size_t>(c)])
                candidates_.push_back(c);
        // On a dense matrix the pairs of many candidates would cost more than the step is worth.
        const size_t n = std::min(candidates_.size(), mostCandidates_);
        if (n == 0) return false;
        // a's rows are marked for the pairs' test of the room they share.
        ++stamp_;
        const long long stampA = stamp_;
        for (const int* r = RowsBegin(a); r != RowsEnd(a); ++r)
            mark_[static_cast<size_t>(*r)] = stampA;
        const size_t count = candidates_.size();
        const size_t first = draws_.Below(count);
        for (size_t k = 0; k < n; ++k) {
            const int b = candidates_[(first + k) % count];
            for (size_t l = k + 1; l < n; ++l) {
                const int c = candidates_[(first + l) % count];
                if (Compatible(b, c, stampA)) {
                    Change(a, -1);
                    Change(b, 1);
                    Change(c, 1);
                    Queue(a);
                    Queue(b);
                    Queue(c);
                    return true;
                }
            }
        }
        return false;
    }

    // Whether b and c both fit once a has given up a unit: their shared rows need two units.
    bool Compatible(int b, int c, long long stampA) {
        work_ += (RowsEnd(b) - RowsBegin(b)) + (RowsEnd(c) - RowsBegin(c));
        const int* rb = RowsBegin(b);
        const int* eb = RowsEnd(b);
        const int* rc = RowsBegin(c);
        const int* ec = RowsEnd(c);
        while (rb != eb && rc != ec) {
            if (*rb < *rc) {
                ++rb;
            } else if (*rc < *rb) {
                ++rc;
            } else {
                long long room = room_[static_cast<size_t>(*rb)];
                if (mark_[static_cast<size_t>(*rb)] == stampA) room += 1;
                if (room < 2) return false;
                ++rb;
                ++rc;
            }
        }
        return true;
    }

    const PackingProblem& problem_;
    std::vector<long long> value_;
    std::vector<long long> upper_;
    std::vector<long long> room_;
    std::vector<int> rowStarts_;
    std::vector<int> rowColumns_;
    std::vector<long long> mark_;
    std::vector<long long> seen_;
    std::vector<int> hits_;
    std::vector<int> full_;
    std::vector<long long> done_;
    std::vector<int> touched_;
    std::vector<int> freed_;
    std::vector<char> queued_;
    std::vector<int> queue_;
    std::vector<int> candidates_;
    std::vector<std::pair<int, long long>> log_;
    long long objective_ = 0;
    long long stamp_ = 0;
    long long visit_ = 0;
    long long batch_ = 0;
    long long work_ = 0;  // cells looked at
    long long effort_;
    size_t mostCandidates_;  // a move looks at the pairs of this many candidates at most
    Splitmix draws_;
};

}  // namespace

std::vector<double> ImproveLocally(const PackingProblem& problem, const std::vector<double>& x,
                                   std::uint64_t seed, long long effort, SolveWatch& watch,
                                   const SearchSettings& settings, double enough) {
    Packing packing(problem, x, seed, effort,
                    static_cast<size_t>(std::max<long long>(2, settings.mostCandidates)));
    packing.QueueAll();
    packing.Descend();
    long long best = packing.Objective();
    std::vector<double> bestValues = packing.Values();
    Splitmix draws(seed ^ 0x5DEECE66DULL);
    long long sinceBest = 0;
    for (long long step = 0; !packing.Spent() && static_cast<double>(best) < enough; ++step) {
        if (step % kStepsPerLook == 0 && watch.Check()) break;
        if (++sinceBest > settings.stepsFromBest) {
            sinceBest = 0;
            if (packing.Objective() < best) packing.Reset(bestValues);
        }
        const long long before = packing.Objective();
        packing.Checkpoint();
        // Mostly one column forced up, now and then a few.
        int count = 1;
        while (count < settings.mostForced && draws.Below(4) == 0) ++count;
        packing.Perturb(count);
        packing.Descend();
        const long long now = packing.Objective();
        if (now > best) {
            best = now;
            bestValues = packing.Values();
            sinceBest = 0;
        }
        // A worse result is kept with a chance that falls with how much worse it is than the
        // current and the best solutions.
        if (now < before) {
            const long long worse = std::min(before - now, kMostOdds);
            const long long behind = std::min(best - now, kMostOdds);
            if (draws.Below(static_cast<size_t>(1 + worse * behind)) != 0) packing.Undo();
        }
    }
    return bestValues;
}

}  // namespace orvanta_solver
