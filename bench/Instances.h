// Seeded generators of packing problems for the benchmarks, and the named instance lists.
//
// Every generator is a pure function of its arguments: the same arguments give the same model on
// every platform and standard library, because the random numbers come from our own splitmix64 and
// every mapping to a range or a probability is done in integer arithmetic (no <random>
// distributions, no floating point in the sensor geometry). The generators fill the model through
// its public setters only, after clearing it. Right parts are always >= 1.
//
// Header-only on purpose: every bench program and the test binary include it without a library of
// its own.
#ifndef ORVANTA_BENCH_INSTANCES_H
#define ORVANTA_BENCH_INSTANCES_H

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvanta/OVMathModel.h"

namespace bench {

// splitmix64 (Steele, Lea, Flood): a tiny generator with a full 2^64 period whose outputs pass
// BigCrush; more than enough for instance generation, and trivially portable.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [low, high] (low <= high), by rejection so that no value is favoured.
    int Uniform(int low, int high) {
        const std::uint64_t range =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
        // The largest multiple of range that fits: draws at or above it are rejected.
        const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
        std::uint64_t draw = Next();
        while (draw > limit) draw = Next();
        return static_cast<int>(low + static_cast<std::int64_t>(draw % range));
    }

    // Uniform in [0, count - 1], count >= 1.
    int Index(int count) { return Uniform(0, count - 1); }

private:
    std::uint64_t state_;
};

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

inline int BitCount(std::uint32_t bits) {
    int count = 0;
    for (; bits != 0; bits &= bits - 1) ++count;
    return count;
}

}  // namespace detail

// Sensor-network lifetime problem: rows are sensors, columns are covers, a cell is 1 when the
// sensor belongs to the cover, a right part is the sensor's battery (1..20). Maximizing the sum of
// the columns maximizes the network lifetime: how long the covers can be switched on one after
// another.
//
// The sensors and 30 targets are placed uniformly on a torus (integer coordinates, so the geometry
// is exact); a sensor sees the targets within a radius chosen so that the disc holds 7.5% of the
// area, hence each target is seen by about 7.5% of the sensors, and about 10% of the sensors see no
// target at all (their rows stay empty). A cover is built by randomized greedy: while a target is
// uncovered, take one at random and add one of the sensors that see it, chosen at random among
// those that cover at least half as many uncovered targets as the best; then drop redundant sensors
// in random order, so every cover is minimal. Targets that no sensor sees are left out of the
// covers. A cover equal to an earlier one is drawn again, up to a bound, so the covers are distinct
// unless the network has too few of them.
inline void MakeSensorNetwork(OVMathModel& model, int sensors, int covers, std::uint64_t seed) {
    constexpr int kTargets = 30;
    constexpr std::int64_t kSide = 65536;
    // round(0.075 / pi * kSide^2): the disc of this squared radius covers 7.5% of the torus.
    constexpr std::int64_t kRadiusSquared = 102534791;
    constexpr int kRedraws = 50;

    detail::Resize(model, sensors, covers);
    if (sensors < 1 || covers < 1) return;
    Random random(seed);

    struct Point {
        std::int64_t x, y;
    };
    auto place = [&random]() {
        return Point{static_cast<std::int64_t>(random.Index(kSide)),
                     static_cast<std::int64_t>(random.Index(kSide))};
    };
    std::vector<Point> sensorAt(static_cast<size_t>(sensors));
    for (Point& p : sensorAt) p = place();
    std::vector<Point> targetAt(kTargets);
    for (Point& p : targetAt) p = place();

    // Bit t of seen[s] is set when sensor s sees target t; watchers[t] lists those sensors.
    std::vector<std::uint32_t> seen(static_cast<size_t>(sensors), 0);
    std::vector<std::vector<int>> watchers(kTargets);
    std::uint32_t coverable = 0;
    for (int s = 0; s < sensors; ++s) {
        for (int t = 0; t < kTargets; ++t) {
            std::int64_t dx = std::abs(sensorAt[s].x - targetAt[t].x);
            std::int64_t dy = std::abs(sensorAt[s].y - targetAt[t].y);
            dx = std::min(dx, kSide - dx);
            dy = std::min(dy, kSide - dy);
            if (dx * dx + dy * dy <= kRadiusSquared) {
                seen[s] |= std::uint32_t{1} << t;
                watchers[t].push_back(s);
                coverable |= std::uint32_t{1} << t;
            }
        }
    }

    for (int s = 0; s < sensors; ++s) model.SetRightPartValue(s, random.Uniform(1, 20));
    if (coverable == 0) return;

    auto drawCover = [&]() {
        std::vector<int> cover;
        std::uint32_t uncovered = coverable;
        while (uncovered != 0) {
            int target = 0;
            for (int pick = random.Index(detail::BitCount(uncovered));; ++target) {
                if ((uncovered >> target & 1U) != 0 && pick-- == 0) break;
            }
            int best = 0;
            for (int s : watchers[target])
                best = std::max(best, detail::BitCount(seen[s] & uncovered));
            std::vector<int> candidates;
            for (int s : watchers[target])
                if (2 * detail::BitCount(seen[s] & uncovered) >= best) candidates.push_back(s);
            const int chosen =
                candidates[static_cast<size_t>(random.Index(static_cast<int>(candidates.size())))];
            cover.push_back(chosen);
            uncovered &= ~seen[chosen];
        }
        // Drop redundant sensors: visit the cover in a random order (Fisher-Yates) and remove a
        // sensor when every target it sees is seen by another member too.
        for (size_t i = cover.size(); i > 1; --i)
            std::swap(cover[i - 1], cover[static_cast<size_t>(random.Index(static_cast<int>(i)))]);
        int seenBy[kTargets] = {};
        for (int s : cover)
            for (int t = 0; t < kTargets; ++t) seenBy[t] += static_cast<int>(seen[s] >> t & 1U);
        std::vector<int> minimal;
        for (int s : cover) {
            bool redundant = true;
            for (int t = 0; t < kTargets; ++t)
                if ((seen[s] >> t & 1U) != 0 && seenBy[t] < 2) redundant = false;
            if (redundant) {
                for (int t = 0; t < kTargets; ++t) seenBy[t] -= static_cast<int>(seen[s] >> t & 1U);
            } else {
                minimal.push_back(s);
            }
        }
        std::sort(minimal.begin(), minimal.end());
        return minimal;
    };

    std::set<std::vector<int>> drawn;
    for (int c = 0; c < covers; ++c) {
        std::vector<int> cover = drawCover();
        for (int redraw = 0; redraw < kRedraws && drawn.count(cover) != 0; ++redraw)
            cover = drawCover();
        for (int s : cover) model.SetMatrixValue(s, c, 1);
        drawn.insert(std::move(cover));
    }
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

// Fills the model by name: test-model, allones:R (5000 x 5000 ones, every right part R), or
// FAMILY-SIZE@SEED of a generator above (sensor, dense, setpack). False for any other name.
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
