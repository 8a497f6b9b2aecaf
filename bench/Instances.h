// Seeded generators of packing problems for the benchmarks, and the named instance lists.
//
// Every generator is a pure function of its arguments: the same arguments give the same model on
// every platform and standard library, because the random numbers come from our own splitmix64 and
// every mapping to a range or a probability is done in integer arithmetic (no <random>
// distributions, no floating point in the sensor geometry). The generators fill the model through
// its public setters only, after clearing it. Right parts are always >= 1. The sensor networks are
// orvanta-generate's models (generate/SensorNetwork.h, the library orvanta_generate).
//
// Header-only on purpose: every bench program and the test binaries include it.
#ifndef ORVANTA_BENCH_INSTANCES_H
#define ORVANTA_BENCH_INSTANCES_H

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "SensorModel.h"
#include "SensorNetwork.h"
#include "orvanta/OVMathModel.h"

namespace bench {

// The generator of orvanta-generate: the sensor networks are its models.
using orvanta_generate::Random;

namespace detail {

// Clears the model and gives it its size; rows first, so that SetNbOfColumns allocates every row.
inline void Resize(OVMathModel& model, int rows, int columns) {
    model.RemoveAll();
    model.SetNbOfRows(rows);
    model.SetNbOfColumns(columns);
}

// The probability as a threshold on a 64-bit draw: a draw below it is a hit. Computed once from the
// double (the conversion is exact and the same everywhere); 1.0 and above hit always.
struct Threshold {
    explicit Threshold(double probability) {
        constexpr double kTwoTo64 = 18446744073709551616.0;
        always = probability >= 1.0;
        value =
            (probability <= 0.0 || always) ? 0 : static_cast<std::uint64_t>(probability * kTwoTo64);
    }
    bool Hit(std::uint64_t draw) const { return always || draw < value; }
    bool always;
    std::uint64_t value;
};

}  // namespace detail

// A sensor-network lifetime model of orvanta-generate (generate/SensorNetwork.h) with its default
// targets, radius and batteries: 30 targets, a sensing disc of 7.5% of the field, batteries 1..20.
inline void MakeSensorNetwork(OVMathModel& model, int sensors, int covers, std::uint64_t seed) {
    orvanta_generate::SensorParameters parameters;
    parameters.sensors = sensors;
    parameters.covers = covers;
    parameters.seed = seed;
    detail::Resize(model, sensors, covers);
    if (sensors < 1 || covers < 1) return;
    orvanta_generate::FillModel(orvanta_generate::MakeSensorNetwork(parameters), model);
}

// A random 0/1 matrix: every cell is 1 with the given probability, independently; right parts
// uniform in [minRight, maxRight] (minRight >= 1). A column may come out empty at a low density,
// which makes the continuous problem unbounded.
inline void MakeDense(OVMathModel& model, int rows, int columns, double density, int minRight,
                      int maxRight, std::uint64_t seed) {
    detail::Resize(model, rows, columns);
    if (rows < 1 || columns < 1) return;
    Random random(seed);
    const detail::Threshold one(density);
    for (int i = 0; i < rows; ++i) {
        model.SetRightPartValue(i, random.Uniform(minRight, maxRight));
        for (int j = 0; j < columns; ++j)
            if (one.Hit(random.Next())) model.SetMatrixValue(i, j, 1);
    }
}

// Random set packing: every column has exactly onesPerColumn ones (at most rows) in distinct rows
// drawn uniformly; right parts uniform in [minRight, maxRight] (minRight >= 1). Rows may stay
// empty.
inline void MakeSetPacking(OVMathModel& model, int rows, int columns, int onesPerColumn,
                           int minRight, int maxRight, std::uint64_t seed) {
    detail::Resize(model, rows, columns);
    if (rows < 1 || columns < 1) return;
    Random random(seed);
    for (int i = 0; i < rows; ++i) model.SetRightPartValue(i, random.Uniform(minRight, maxRight));
    const int ones = std::min(std::max(onesPerColumn, 0), rows);
    // A partial Fisher-Yates shuffle of the row numbers per column: the first `ones` entries are a
    // uniform sample without repetition. The permutation carries over from column to column, which
    // keeps the sample uniform and saves refilling it.
    std::vector<int> order(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i) order[static_cast<size_t>(i)] = i;
    for (int j = 0; j < columns; ++j) {
        for (int k = 0; k < ones; ++k) {
            const int pick = k + random.Index(rows - k);
            std::swap(order[static_cast<size_t>(k)], order[static_cast<size_t>(pick)]);
            model.SetMatrixValue(order[static_cast<size_t>(k)], j, 1);
        }
    }
}

// Graph-structured packing: every row has right part 1, each either an edge of a graph (maximum
// independent set) or a clique of it. The graphs are built from their definitions; a model that
// would need more than 5000 rows is not made (the Make... functions then return false).

// The model of these rows over `columns` columns, every right part 1.
inline bool MakeRowsOfOne(OVMathModel& model, int columns,
                          const std::vector<std::vector<int>>& rows) {
    if (rows.empty() || rows.size() > 5000 || columns < 1 || columns > 5000) return false;
    detail::Resize(model, static_cast<int>(rows.size()), columns);
    for (size_t i = 0; i < rows.size(); ++i) {
        model.SetRightPartValue(static_cast<int>(i), 1);
        for (const int j : rows[i]) model.SetMatrixValue(static_cast<int>(i), j, 1);
    }
    return true;
}

namespace detail {

inline int Bits(unsigned word) {
    int count = 0;
    for (; word != 0; word &= word - 1) ++count;
    return count;
}

}  // namespace detail

// The complement of the Hamming graph H(bits, distance) (words of `bits` bits, adjacent at a
// Hamming distance of at least `distance`): one row per pair of words closer than `distance`.
// Its maximum independent set is the clique number of H (hamming6-2: 32, hamming6-4: 4).
inline bool MakeHammingEdges(OVMathModel& model, int bits, int distance) {
    if (bits < 1 || bits > 12) return false;
    const int words = 1 << bits;
    std::vector<std::vector<int>> rows;
    for (int a = 0; a < words; ++a)
        for (int b = a + 1; b < words; ++b)
            if (detail::Bits(static_cast<unsigned>(a ^ b)) < distance) {
                rows.push_back({a, b});
                if (rows.size() > 5000) return false;
            }
    return MakeRowsOfOne(model, words, rows);
}

// The same graph by cliques: one row per subcube of dimension distance - 1 (its words agree on
// the other bits), which together hold every pair of words closer than `distance`
// (hamming8-4: 1,792 rows of 8 for its 11,776 edges; clique number 16).
inline bool MakeHammingCubes(OVMathModel& model, int bits, int distance) {
    if (bits < 1 || bits > 12 || distance < 2 || distance - 1 > bits) return false;
    const unsigned words = 1u << bits;
    std::vector<std::vector<int>> rows;
    for (unsigned free = 0; free < words; ++free) {
        if (detail::Bits(free) != distance - 1) continue;
        for (unsigned base = 0; base < words; ++base) {
            if ((base & free) != 0) continue;
            std::vector<int> row;
            // Every word of the subcube: base with any bits of `free` set.
            for (unsigned sub = free;; sub = (sub - 1) & free) {
                row.push_back(static_cast<int>(base | sub));
                if (sub == 0) break;
            }
            std::sort(row.begin(), row.end());
            rows.push_back(std::move(row));
            if (rows.size() > 5000) return false;
        }
    }
    return MakeRowsOfOne(model, static_cast<int>(words), rows);
}

// The complement of the Johnson graph J(n, w, d) (the w-subsets of n points, adjacent when their
// symmetric difference has at least d points): one row per pair of subsets closer than that
// (johnson8-2-4: 4, johnson8-4-4: 14, johnson16-2-4: 8).
inline bool MakeJohnsonEdges(OVMathModel& model, int points, int weight, int distance) {
    if (points < 1 || points > 20 || weight < 1 || weight > points) return false;
    std::vector<unsigned> subsets;
    for (unsigned set = 0; set < (1u << points); ++set)
        if (detail::Bits(set) == weight) subsets.push_back(set);
    std::vector<std::vector<int>> rows;
    for (size_t a = 0; a < subsets.size(); ++a)
        for (size_t b = a + 1; b < subsets.size(); ++b)
            if (detail::Bits(subsets[a] ^ subsets[b]) < distance) {
                rows.push_back({static_cast<int>(a), static_cast<int>(b)});
                if (rows.size() > 5000) return false;
            }
    return MakeRowsOfOne(model, static_cast<int>(subsets.size()), rows);
}

// The block intersection graph of the affine Steiner triple system AG(k, 3) (points the vectors
// of k digits 0..2, blocks the lines {a, a + d, a + 2d}): one column per line, one row per pair of
// lines that meet. A largest set of disjoint lines is a parallel class, 3^(k-1) lines (k = 2: 12
// lines, 54 rows; k = 3: 117 lines, 2,106 rows).
inline bool MakeSteinerEdges(OVMathModel& model, int dimension) {
    if (dimension < 2 || dimension > 4) return false;
    int points = 1;
    for (int k = 0; k < dimension; ++k) points *= 3;
    const auto add = [dimension](int a, int b) {
        int sum = 0;
        for (int k = 0, unit = 1; k < dimension; ++k, unit *= 3)
            sum += ((a / unit % 3 + b / unit % 3) % 3) * unit;
        return sum;
    };
    std::vector<std::vector<int>> lines;
    std::set<std::vector<int>> seen;
    for (int a = 0; a < points; ++a)
        for (int d = 1; d < points; ++d) {
            std::vector<int> line{a, add(a, d), add(add(a, d), d)};
            std::sort(line.begin(), line.end());
            if (seen.insert(line).second) lines.push_back(line);
        }
    std::vector<std::vector<int>> rows;
    for (size_t a = 0; a < lines.size(); ++a)
        for (size_t b = a + 1; b < lines.size(); ++b) {
            bool meet = false;
            for (const int p : lines[a])
                meet = meet || std::find(lines[b].begin(), lines[b].end(), p) != lines[b].end();
            if (!meet) continue;
            rows.push_back({static_cast<int>(a), static_cast<int>(b)});
            if (rows.size() > 5000) return false;
        }
    return MakeRowsOfOne(model, static_cast<int>(lines.size()), rows);
}

// The graph of the single-deletion-correcting codes 1dc.2^k: the words of k bits, adjacent when
// deleting one bit of each can leave the same word (1dc.64: 10, 1dc.128: 16, 1dc.256: 30; GLPK's
// misp1.dat and misp2.dat are 1dc.128 and 1dc.256).
inline bool MakeDeletionCodeEdges(OVMathModel& model, int bits) {
    if (bits < 2 || bits > 10) return false;
    const int words = 1 << bits;
    // The words of bits - 1 bits that deleting one bit of w leaves.
    const auto deletions = [bits](int w) {
        std::set<int> out;
        for (int k = 0; k < bits; ++k) {
            const int low = w & ((1 << k) - 1);
            const int high = w >> (k + 1);
            out.insert((high << k) | low);
        }
        return out;
    };
    std::vector<std::set<int>> left;
    for (int w = 0; w < words; ++w) left.push_back(deletions(w));
    std::vector<std::vector<int>> rows;
    for (int a = 0; a < words; ++a)
        for (int b = a + 1; b < words; ++b) {
            bool shared = false;
            for (const int v : left[static_cast<size_t>(a)])
                shared = shared || left[static_cast<size_t>(b)].count(v) != 0;
            if (!shared) continue;
            rows.push_back({a, b});
            if (rows.size() > 5000) return false;
        }
    return MakeRowsOfOne(model, words, rows);
}

// n queens on an n x n board (column r * n + c for the square of rank r and file c): one row per
// rank, file and diagonal of two or more squares. The optimum is n for n >= 4.
inline bool MakeQueens(OVMathModel& model, int n) {
    if (n < 2 || n > 70) return false;
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < n; ++r) {
        std::vector<int> rank;
        std::vector<int> file;
        for (int c = 0; c < n; ++c) {
            rank.push_back(r * n + c);
            file.push_back(c * n + r);
        }
        rows.push_back(rank);
        std::sort(file.begin(), file.end());
        rows.push_back(file);
    }
    for (int d = -(n - 2); d <= n - 2; ++d) {
        std::vector<int> down;  // c - r = d
        std::vector<int> up;    // r + c = n - 1 + d
        for (int r = 0; r < n; ++r) {
            const int c = r + d;
            if (c >= 0 && c < n) down.push_back(r * n + c);
            const int e = n - 1 + d - r;
            if (e >= 0 && e < n) up.push_back(r * n + e);
        }
        rows.push_back(down);
        std::sort(up.begin(), up.end());
        rows.push_back(up);
    }
    return MakeRowsOfOne(model, n * n, rows);
}

// The same board as the queens graph: one row per pair of squares that attack each other.
inline bool MakeQueensEdges(OVMathModel& model, int n) {
    if (n < 2 || n > 70) return false;
    std::vector<std::vector<int>> rows;
    for (int a = 0; a < n * n; ++a)
        for (int b = a + 1; b < n * n; ++b) {
            const int dr = a / n - b / n;
            const int dc = a % n - b % n;
            if (dr != 0 && dc != 0 && dr != dc && dr != -dc) continue;
            rows.push_back({a, b});
            if (rows.size() > 5000) return false;
        }
    return MakeRowsOfOne(model, n * n, rows);
}

// A random graph G(columns, percent / 100): one row per edge.
inline bool MakeRandomGraph(OVMathModel& model, int columns, int percent, std::uint64_t seed) {
    if (columns < 2 || columns > 5000) return false;
    Random random(seed);
    const detail::Threshold edge(percent / 100.0);
    std::vector<std::vector<int>> rows;
    for (int a = 0; a < columns; ++a)
        for (int b = a + 1; b < columns; ++b)
            if (edge.Hit(random.Next())) {
                rows.push_back({a, b});
                if (rows.size() > 5000) return false;
            }
    return MakeRowsOfOne(model, columns, rows);
}

// Random clique rows: `rows` rows of 2 to `most` distinct columns each, drawn uniformly.
inline bool MakeRandomCliqueRows(OVMathModel& model, int columns, int rows, int most,
                                 std::uint64_t seed) {
    if (columns < 2 || columns > 5000 || rows < 1 || rows > 5000 || most < 2) return false;
    Random random(seed);
    std::vector<int> order(static_cast<size_t>(columns));
    for (int j = 0; j < columns; ++j) order[static_cast<size_t>(j)] = j;
    std::vector<std::vector<int>> lists;
    for (int i = 0; i < rows; ++i) {
        const int size = std::min(columns, random.Uniform(2, most));
        for (int k = 0; k < size; ++k)
            std::swap(order[static_cast<size_t>(k)],
                      order[static_cast<size_t>(k + random.Index(columns - k))]);
        std::vector<int> row(order.begin(), order.begin() + size);
        std::sort(row.begin(), row.end());
        lists.push_back(std::move(row));
    }
    return MakeRowsOfOne(model, columns, lists);
}

// The graph of a GNU MathProg data section of GLPK's misp.mod example (param n, set E of vertex
// pairs numbered from 1), read from its text: one row per edge.
inline bool MakeMathProgEdges(OVMathModel& model, std::string text) {
    for (size_t open = text.find("/*"); open != std::string::npos; open = text.find("/*")) {
        const size_t close = text.find("*/", open + 2);
        text.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
    }
    const size_t data = text.find("data;");
    if (data == std::string::npos) return false;
    const size_t param = text.find("param n", data);
    const size_t set = text.find("set E", data);
    if (param == std::string::npos || set == std::string::npos) return false;
    const auto numbers = [&text](size_t from, size_t to) {
        std::vector<int> out;
        for (size_t k = from; k < to;) {
            if (text[k] < '0' || text[k] > '9') {
                ++k;
                continue;
            }
            int value = 0;
            for (; k < to && text[k] >= '0' && text[k] <= '9'; ++k)
                value = value * 10 + (text[k] - '0');
            out.push_back(value);
        }
        return out;
    };
    const std::vector<int> n = numbers(param, text.find(';', param));
    const size_t start = text.find(":=", set);
    if (n.size() != 1 || start == std::string::npos) return false;
    const std::vector<int> ends = numbers(start, text.find(';', start));
    if (ends.size() % 2 != 0) return false;
    std::vector<std::vector<int>> rows;
    for (size_t k = 0; k < ends.size(); k += 2) {
        const int a = ends[k] - 1;
        const int b = ends[k + 1] - 1;
        if (a < 0 || b < 0 || a >= n[0] || b >= n[0] || a == b) return false;
        rows.push_back({std::min(a, b), std::max(a, b)});
    }
    return MakeRowsOfOne(model, n[0], rows);
}

// A named instance: fill replaces the model's contents with the instance.
struct Instance {
    std::string name;
    std::function<void(OVMathModel&)> fill;
};

namespace detail {

inline Instance TestModel() {
    return {"test-model", [](OVMathModel& m) { m.SetTestData(); }};
}

inline Instance Sensor(int size, std::uint64_t seed) {
    return {"sensor-" + std::to_string(size) + "x" + std::to_string(size),
            [size, seed](OVMathModel& m) { MakeSensorNetwork(m, size, size, seed); }};
}

inline Instance Dense(int size, std::uint64_t seed) {
    return {"dense-" + std::to_string(size) + "x" + std::to_string(size),
            [size, seed](OVMathModel& m) { MakeDense(m, size, size, 0.5, 1, 100, seed); }};
}

inline Instance SetPacking(int size, std::uint64_t seed) {
    return {"setpack-" + std::to_string(size) + "x" + std::to_string(size),
            [size, seed](OVMathModel& m) { MakeSetPacking(m, size, size, 5, 1, 3, seed); }};
}

}  // namespace detail

// The instances of the continuous benchmark.
inline std::vector<Instance> ContinuousInstances() {
    return {detail::TestModel(),        detail::Sensor(500, 7001),     detail::Sensor(1000, 7002),
            detail::Sensor(5000, 7003), detail::Dense(1000, 8001),     detail::Dense(2000, 8002),
            detail::Dense(5000, 8003),  detail::SetPacking(5000, 9001)};
}

// The instances of the integer benchmark. A size shared with the continuous list uses the same
// seed, so the two benchmarks solve the same model there.
inline std::vector<Instance> IntegerInstances() {
    return {detail::TestModel(),           detail::Sensor(500, 7001), detail::Sensor(1000, 7002),
            detail::Sensor(2000, 7004),    detail::Dense(1000, 8001), detail::Dense(2000, 8002),
            detail::SetPacking(1000, 9002)};
}

namespace detail {

// The whole numbers of text split at every c in `marks`, or none if any part is not one.
template <class Whole>
std::vector<std::uint64_t> Parts(const std::string& text, const std::string& marks, Whole whole) {
    std::vector<std::uint64_t> out;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find_first_of(marks, from);
        std::uint64_t value = 0;
        if (!whole(text.substr(from, at == std::string::npos ? std::string::npos : at - from),
                   value) ||
            value > 1000000)
            return {};
        out.push_back(value);
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

}  // namespace detail

// The graph-structured models by name: hamming-B-D, hammingcubes-B-D, johnson-N-W-D,
// steiner-K (AG(K, 3)), onedc-K (1dc.2^K), queens-N, queensedges-N, graph-N-P@SEED (percent P),
// cliquerows-N-R-M@SEED, mathprog:FILE (GLPK's misp data). False for any other name.
template <class Whole>
bool FillGraph(const std::string& name, OVMathModel& model, Whole whole) {
    if (name.compare(0, 9, "mathprog:") == 0) {
        std::ifstream in(name.substr(9), std::ios::binary);
        if (!in) return false;
        std::ostringstream text;
        text << in.rdbuf();
        return MakeMathProgEdges(model, text.str());
    }
    const size_t dash = name.find('-');
    if (dash == std::string::npos) return false;
    const std::string family = name.substr(0, dash);
    const std::vector<std::uint64_t> p = detail::Parts(name.substr(dash + 1), "-@", whole);
    const auto n = [&p](size_t k) { return static_cast<int>(p[k]); };
    if (family == "hamming" && p.size() == 2) return MakeHammingEdges(model, n(0), n(1));
    if (family == "hammingcubes" && p.size() == 2) return MakeHammingCubes(model, n(0), n(1));
    if (family == "johnson" && p.size() == 3) return MakeJohnsonEdges(model, n(0), n(1), n(2));
    if (family == "steiner" && p.size() == 1) return MakeSteinerEdges(model, n(0));
    if (family == "onedc" && p.size() == 1) return MakeDeletionCodeEdges(model, n(0));
    if (family == "queens" && p.size() == 1) return MakeQueens(model, n(0));
    if (family == "queensedges" && p.size() == 1) return MakeQueensEdges(model, n(0));
    if (family == "graph" && p.size() == 3) return MakeRandomGraph(model, n(0), n(1), p[2]);
    if (family == "cliquerows" && p.size() == 4)
        return MakeRandomCliqueRows(model, n(0), n(1), n(2), p[3]);
    return false;
}

// Fills the model by name: test-model, allones:R (5000 x 5000 ones, every right part R), or
// FAMILY-SIZE@SEED of a generator above (sensor, dense, setpack), or a graph model of FillGraph.
// False for any other name.
inline bool FillNamed(const std::string& name, OVMathModel& model) {
    const auto whole = [](const std::string& text, std::uint64_t& value) {
        const char* end = text.data() + text.size();
        const auto [at, error] = std::from_chars(text.data(), end, value);
        return error == std::errc() && at == end;
    };
    std::uint64_t number = 0;
    if (name.compare(0, 8, "allones:") == 0) {
        if (!whole(name.substr(8), number) || number < 1 || number > 2147483647) return false;
        model.SetNbOfRows(5000);
        model.SetNbOfColumns(5000);
        for (int i = 0; i < 5000; ++i) {
            model.SetRightPartValue(i, static_cast<int>(number));
            for (int j = 0; j < 5000; ++j) model.SetMatrixValue(i, j, 1);
        }
        return true;
    }
    if (name == "test-model") {
        model.SetTestData();
        return true;
    }
    if (FillGraph(name, model, whole)) return true;
    const size_t dash = name.find('-');
    const size_t at = name.find('@');
    std::uint64_t seed = 0;
    if (dash == std::string::npos || at == std::string::npos || at < dash ||
        !whole(name.substr(dash + 1, at - dash - 1), number) || number < 1 || number > 5000 ||
        !whole(name.substr(at + 1), seed))
        return false;
    const std::string family = name.substr(0, dash);
    const int size = static_cast<int>(number);
    if (family == "sensor") MakeSensorNetwork(model, size, size, seed);
    else if (family == "dense") MakeDense(model, size, size, 0.5, 1, 100, seed);
    else if (family == "setpack") MakeSetPacking(model, size, size, 5, 1, 3, seed);
    else return false;
    return true;
}

// The instance of either list with this name; throws std::invalid_argument for an unknown name.
inline Instance FindInstance(const std::string& name) {
    for (const auto& list : {ContinuousInstances(), IntegerInstances()})
        for (const Instance& instance : list)
            if (instance.name == name) return instance;
    throw std::invalid_argument("unknown instance: " + name);
}

}  // namespace bench

#endif
