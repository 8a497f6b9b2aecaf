#include "LocalSearch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "Splitmix.h"

namespace orvanta_solver {

namespace {

// The watch is asked this often (in steps): its clock costs more than a step.
constexpr long long kStepsPerLook = 64;
// After this many steps without a better solution the search goes back to the best one: a short
// leash finds more than a long walk on the sensor-network models (bench/RESULTS.md).
constexpr long long kStepsFromBest = 200;
// A step forces up to this many columns.
constexpr int kMostForced = 4;
// A move looks at the pairs of this many of the columns that the lowered one would let rise.
constexpr size_t kMostCandidates = 64;
// Each factor of the odds against keeping a worse solution is capped here (their product then
// fits in 64 bits).
constexpr long long kMostOdds = 1LL << 20;

// The solution under change, with the room of every row and the columns of every row, and a log
// of the changes since the last checkpoint so that a worse result can be undone.
class Packing {
public:
    Packing(const PackingProblem& problem, const std::vector<double>& x, std::uint64_t seed,
            long long effort)
        : m_problem(problem),
          m_value(static_cast<size_t>(problem.columns)),
          m_upper(static_cast<size_t>(problem.columns)),
          m_room(static_cast<size_t>(problem.rows)),
          m_rowStarts(static_cast<size_t>(problem.rows) + 1, 0),
          m_rowColumns(problem.rowIndices.size()),
          m_mark(static_cast<size_t>(problem.rows), 0),
          m_seen(static_cast<size_t>(problem.columns), 0),
          m_hits(static_cast<size_t>(problem.columns), 0),
          m_full(static_cast<size_t>(problem.columns), 0),
          m_done(static_cast<size_t>(problem.columns), 0),
          m_queued(static_cast<size_t>(problem.columns), 0),
          m_effort(effort),
          m_draws(seed) {
        for (int i = 0; i < problem.rows; ++i)
            m_room[static_cast<size_t>(i)] =
                static_cast<long long>(problem.rowUpper[static_cast<size_t>(i)]);
        for (const int r : problem.rowIndices) ++m_rowStarts[static_cast<size_t>(r) + 1];
        for (size_t i = 0; i < static_cast<size_t>(problem.rows); ++i)
            m_rowStarts[i + 1] += m_rowStarts[i];
        std::vector<int> fill(m_rowStarts.begin(), m_rowStarts.end() - 1);
        for (int j = 0; j < problem.columns; ++j) {
            m_upper[static_cast<size_t>(j)] =
                static_cast<long long>(problem.columnUpper[static_cast<size_t>(j)]);
            for (const int* r = RowsBegin(j); r != RowsEnd(j); ++r)
                m_rowColumns[static_cast<size_t>(fill[static_cast<size_t>(*r)]++)] = j;
        }
        for (int j = 0; j < problem.columns; ++j) {
            Change(j, static_cast<long long>(x[static_cast<size_t>(j)]));
        }
        m_log.clear();
    }

    long long Objective() const { return m_objective; }
    // Whether the cells looked at so far have used up the effort.
    bool Spent() const { return m_work >= m_effort; }
    std::vector<double> Values() const {
        return std::vector<double>(m_value.begin(), m_value.end());
    }
    void Checkpoint() { m_log.clear(); }
    // Back to the solution x, a local optimum found before.
    void Reset(const std::vector<double>& x) {
        for (int j = 0; j < m_problem.columns; ++j)
            Apply(j, static_cast<long long>(x[static_cast<size_t>(j)]) -
                         m_value[static_cast<size_t>(j)]);
        m_log.clear();
        m_freed.clear();
    }
    void Undo() {
        while (!m_log.empty()) {
            const auto change = m_log.back();
            m_log.pop_back();
            Apply(change.first, -change.second);
        }
        m_freed.clear();
    }

    // Moves until none is left: the local optimum. Rows that gained room may let columns rise
    // or make new moves for the columns around them.
    void Descend() {
        for (;;) {
            // Rooms only shrink while the freed rows are looked at, so each column once will do.
            ++m_batch;
            while (!m_freed.empty()) {
                const int r = m_freed.back();
                m_freed.pop_back();
                Freed(r);
            }
            // A right part near 2^31 can leave room for as many moves: the effort bounds them.
            if (m_queue.empty() || Spent()) return;
            const int a = m_queue.back();
            m_queue.pop_back();
            m_queued[static_cast<size_t>(a)] = 0;
            if (m_value[static_cast<size_t>(a)] > 0) TryMove(a);
        }
    }

    // Every row counts as freed and every column with a value is queued, in random order: the
    // first descent raises what can rise and tries every move.
    void QueueAll() {
        for (int r = 0; r < m_problem.rows; ++r) m_freed.push_back(r);
        for (int j = 0; j < m_problem.columns; ++j) Queue(j);
        for (size_t k = m_queue.size(); k > 1; --k)
            std::swap(m_queue[k - 1], m_queue[m_draws.Below(k)]);
    }

    // Forces `count` random columns up by one, mending each row they overfill by lowering random
    // others of its columns; Descend then raises what the freed room allows.
    void Perturb(int count) {
        for (int n = 0; n < count; ++n) {
            int j = -1;
            for (int tries = 0; tries < 8 && j < 0; ++tries) {
                const int k =
                    static_cast<int>(m_draws.Below(static_cast<size_t>(m_problem.columns)));
                if (m_value[static_cast<size_t>(k)] < m_upper[static_cast<size_t>(k)]) j = k;
            }
            if (j < 0) continue;
            Change(j, 1);
            for (const int* r = RowsBegin(j); r != RowsEnd(j); ++r) {
                while (m_room[static_cast<size_t>(*r)] < 0) {
                    // A row that j fills alone is mended by j itself.
                    const int c = RandomHolder(*r, j);
                    Change(c < 0 ? j : c, -1);
                }
            }
            Queue(j);
        }
    }

private:
    const int* RowsBegin(int j) const {
        return m_problem.rowIndices.data() + m_problem.columnStarts[static_cast<size_t>(j)];
    }
    const int* RowsEnd(int j) const {
        return m_problem.rowIndices.data() + m_problem.columnStarts[static_cast<size_t>(j) + 1];
    }
    const int* ColumnsBegin(int r) const {
        return m_rowColumns.data() + m_rowStarts[static_cast<size_t>(r)];
    }
    const int* ColumnsEnd(int r) const {
        return m_rowColumns.data() + m_rowStarts[static_cast<size_t>(r) + 1];
    }

    // Keeps, for every column, the count of its rows without room.
    void Apply(int j, long long amount) {
        m_value[static_cast<size_t>(j)] += amount;
        m_objective += amount;
        m_work += RowsEnd(j) - RowsBegin(j);
        for (const int* r = RowsBegin(j); r != RowsEnd(j); ++r) {
            long long& room = m_room[static_cast<size_t>(*r)];
            const bool wasFull = room <= 0;
            room -= amount;
            const bool full = room <= 0;
            if (wasFull == full) continue;
            m_work += ColumnsEnd(*r) - ColumnsBegin(*r);
            for (const int* c = ColumnsBegin(*r); c != ColumnsEnd(*r); ++c)
                m_full[static_cast<size_t>(*c)] += full ? 1 : -1;
            if (!full) m_freed.push_back(*r);
        }
    }
    void Change(int j, long long amount) {
        Apply(j, amount);
        m_log.emplace_back(j, amount);
    }

    void Queue(int j) {
        if (m_queued[static_cast<size_t>(j)] || m_value[static_cast<size_t>(j)] == 0) return;
        m_queued[static_cast<size_t>(j)] = 1;
        m_queue.push_back(j);
    }
    // How far column j can rise.
    long long Headroom(int j) {
        m_work += RowsEnd(j) - RowsBegin(j);
        long long least = m_upper[static_cast<size_t>(j)] - m_value[static_cast<size_t>(j)];
        for (const int* r = RowsBegin(j); r != RowsEnd(j); ++r)
            least = std::min(least, m_room[static_cast<size_t>(*r)]);
        return least;
    }

    // Row r has gained room: a column of it with no full row left rises as far as it can, and
    // the columns holding the full rows of the others are queued, as they may free them now.
    void Freed(int r) {
        if (m_room[static_cast<size_t>(r)] <= 0) return;
        m_work += ColumnsEnd(r) - ColumnsBegin(r);
        for (const int* c = ColumnsBegin(r); c != ColumnsEnd(r); ++c) {
            const auto k = static_cast<size_t>(*c);
            if (m_value[k] >= m_upper[k] || m_done[k] == m_batch) continue;
            m_done[k] = m_batch;
            if (m_full[k] == 0) {
                Change(*c, Headroom(*c));
                continue;
            }
            QueueFreeing(*c);
        }
    }

    // Queues the columns that hold every full row of c: lowering one of them lets c rise. Each
    // holder is counted in the full rows' column lists.
    void QueueFreeing(int c) {
        ++m_visit;
        int first = -1;
        m_work += RowsEnd(c) - RowsBegin(c);
        for (const int* q = RowsBegin(c); q != RowsEnd(c); ++q) {
            if (m_room[static_cast<size_t>(*q)] > 0) continue;
            const bool isFirst = first < 0;
            if (isFirst) first = *q;
            m_work += ColumnsEnd(*q) - ColumnsBegin(*q);
            for (const int* h = ColumnsBegin(*q); h != ColumnsEnd(*q); ++h) {
                const auto k = static_cast<size_t>(*h);
                if (isFirst) {
                    m_seen[k] = m_visit;
                    m_hits[k] = 1;
                } else if (m_seen[k] == m_visit) {
                    ++m_hits[k];
                }
            }
        }
        const int need = m_full[static_cast<size_t>(c)];
        for (const int* h = ColumnsBegin(first); h != ColumnsEnd(first); ++h)
            if (*h != c && m_value[static_cast<size_t>(*h)] > 0 &&
                m_hits[static_cast<size_t>(*h)] == need)
                Queue(*h);
    }

    // A random column of row r other than `except` with a value above 0, or -1.
    int RandomHolder(int r, int except) {
        const int* begin = ColumnsBegin(r);
        const auto n = static_cast<size_t>(ColumnsEnd(r) - begin);
        if (n == 0) return -1;
        const size_t first = m_draws.Below(n);
        for (size_t k = 0; k < n; ++k) {
            const int c = begin[(first + k) % n];
            if (c != except && m_value[static_cast<size_t>(c)] > 0) return c;
        }
        return -1;
    }

    // One unit of a to one each of two other columns, if a pair fits in the room it frees. (Two
    // units into one column never fit: its full rows gain one unit.)
    bool TryMove(int a) {
        // Rows of a get one unit more room; every column that can rise then holds one of a's
        // full rows (the solution leaves no column that can rise as it is).
        ++m_visit;
        m_touched.clear();
        m_work += RowsEnd(a) - RowsBegin(a);
        for (const int* r = RowsBegin(a); r != RowsEnd(a); ++r) {
            if (m_room[static_cast<size_t>(*r)] != 0) continue;
            m_work += ColumnsEnd(*r) - ColumnsBegin(*r);
            for (const int* c = ColumnsBegin(*r); c != ColumnsEnd(*r); ++c) {
                const auto k = static_cast<size_t>(*c);
                if (*c == a || m_value[k] >= m_upper[k]) continue;
                if (m_seen[k] != m_visit) {
                    m_seen[k] = m_visit;
                    m_hits[k] = 0;
                    m_touched.push_back(*c);
                }
                ++m_hits[k];
            }
        }
        m_candidates.clear();
        for (const int c : m_touched)
            if (m_hits[static_cast<size_t>(c)] == m_full[static_cast<size_t>(c)])
                m_candidates.push_back(c);
        // On a dense matrix the pairs of many candidates would cost more than the step is worth.
        const size_t n = std::min(m_candidates.size(), kMostCandidates);
        if (n == 0) return false;
        // a's rows are marked for the pairs' test of the room they share.
        ++m_stamp;
        const long long stampA = m_stamp;
        for (const int* r = RowsBegin(a); r != RowsEnd(a); ++r)
            m_mark[static_cast<size_t>(*r)] = stampA;
        const size_t count = m_candidates.size();
        const size_t first = m_draws.Below(count);
        for (size_t k = 0; k < n; ++k) {
            const int b = m_candidates[(first + k) % count];
            for (size_t l = k + 1; l < n; ++l) {
                const int c = m_candidates[(first + l) % count];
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
        m_work += (RowsEnd(b) - RowsBegin(b)) + (RowsEnd(c) - RowsBegin(c));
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
                long long room = m_room[static_cast<size_t>(*rb)];
                if (m_mark[static_cast<size_t>(*rb)] == stampA) room += 1;
                if (room < 2) return false;
                ++rb;
                ++rc;
            }
        }
        return true;
    }

    const PackingProblem& m_problem;
    std::vector<long long> m_value;
    std::vector<long long> m_upper;
    std::vector<long long> m_room;
    std::vector<int> m_rowStarts;
    std::vector<int> m_rowColumns;
    std::vector<long long> m_mark;
    std::vector<long long> m_seen;
    std::vector<int> m_hits;
    std::vector<int> m_full;
    std::vector<long long> m_done;
    std::vector<int> m_touched;
    std::vector<int> m_freed;
    std::vector<char> m_queued;
    std::vector<int> m_queue;
    std::vector<int> m_candidates;
    std::vector<std::pair<int, long long>> m_log;
    long long m_objective = 0;
    long long m_stamp = 0;
    long long m_visit = 0;
    long long m_batch = 0;
    long long m_work = 0;  // cells looked at
    long long m_effort;
    Splitmix m_draws;
};

}  // namespace

std::vector<double> ImproveLocally(const PackingProblem& problem, const std::vector<double>& x,
                                   std::uint64_t seed, long long effort, SolveWatch& watch) {
    Packing packing(problem, x, seed, effort);
    packing.QueueAll();
    packing.Descend();
    long long best = packing.Objective();
    std::vector<double> bestValues = packing.Values();
    Splitmix draws(seed ^ 0x5DEECE66DULL);
    long long sinceBest = 0;
    for (long long step = 0; !packing.Spent(); ++step) {
        if (step % kStepsPerLook == 0 && watch.TimeIsUp()) break;
        if (++sinceBest > kStepsFromBest) {
            sinceBest = 0;
            if (packing.Objective() < best) packing.Reset(bestValues);
        }
        const long long before = packing.Objective();
        packing.Checkpoint();
        // Mostly one column forced up, now and then a few.
        int count = 1;
        while (count < kMostForced && draws.Below(4) == 0) ++count;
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
