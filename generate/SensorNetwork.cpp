#include "SensorNetwork.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace orvanta_generate {

std::uint64_t Random::Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

int Random::Uniform(int low, int high) {
    // Subtracted in 64 bits because the full int range spans 2^32 values, which would overflow an
    // int.
    const std::uint64_t range =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1;
    // The largest multiple of range that fits: draws at or above it are rejected.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range + 1) % range;
    // For a range of 20, 2^64 leaves a remainder of 16, so the top 16 draws are thrown away and
    // the 20 results stay equally likely.
    std::uint64_t draw = Next();
    while (draw > limit) draw = Next();
    return static_cast<int>(low + static_cast<std::int64_t>(draw % range));
}

namespace {

constexpr int kRedraws = 50;

// Sets of targets, one bit per target in words of 64.
class TargetSets {
public:
    TargetSets(std::size_t count, int targets)
        : words_((static_cast<std::size_t>(targets) + 63) / 64), bits_(count * words_, 0) {}
    std::size_t Words() const { return words_; }
    std::uint64_t* Set(std::size_t k) { return bits_.data() + k * words_; }
    const std::uint64_t* Set(std::size_t k) const { return bits_.data() + k * words_; }

private:
    // Must stay declared before bits_: members are initialized in declaration order, and the size
    // of bits_ is computed from words_.
    std::size_t words_;
    std::vector<std::uint64_t> bits_;
};

int BitCount(std::uint64_t bits) {
    int count = 0;
    // Each round clears the lowest set bit: 12 (binary 1100) becomes 8, then 0, which counts 2.
    for (; bits != 0; bits &= bits - 1) ++count;
    return count;
}

bool Has(const std::uint64_t* set, int t) { return (set[t / 64] >> (t % 64) & 1U) != 0; }

// The splitmix64 finalizer: a one-to-one map of the 64-bit numbers.
std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Which targets each sensor sees, on a torus field: the sensors and then the targets placed at
// random.
struct Field {
    Field(std::size_t sensors, int targets)
        : seen(sensors, targets),
          watchers(static_cast<std::size_t>(targets)),
          coverable(1, targets) {}
    TargetSets seen;                         // seen.Set(s): the targets that sensor s sees
    std::vector<std::vector<int>> watchers;  // watchers[t]: the sensors that see target t
    TargetSets coverable;                    // the targets that some sensor sees
    bool anySeen = false;
};

Field Observe(const SensorParameters& p, std::size_t sensors, int targets, Random& random) {
    struct Point {
        std::int64_t x, y;
    };
    const auto place = [&random]() {
        return Point{static_cast<std::int64_t>(random.Index(kFieldSide)),
                     static_cast<std::int64_t>(random.Index(kFieldSide))};
    };
    std::vector<Point> sensorAt(sensors);
    for (Point& point : sensorAt) point = place();
    std::vector<Point> targetAt(static_cast<std::size_t>(targets));
    for (Point& point : targetAt) point = place();
    Field field(sensors, targets);
    for (std::size_t s = 0; s < sensors; ++s) {
        for (int t = 0; t < targets; ++t) {
            std::int64_t dx = std::abs(sensorAt[s].x - targetAt[static_cast<std::size_t>(t)].x);
            std::int64_t dy = std::abs(sensorAt[s].y - targetAt[static_cast<std::size_t>(t)].y);
            dx = std::min(dx, kFieldSide - dx);
            dy = std::min(dy, kFieldSide - dy);
            if (dx * dx + dy * dy > p.radiusSquared) continue;
            field.seen.Set(s)[t / 64] |= std::uint64_t{1} << (t % 64);
            field.watchers[static_cast<std::size_t>(t)].push_back(static_cast<int>(s));
            field.coverable.Set(0)[t / 64] |= std::uint64_t{1} << (t % 64);
            field.anySeen = true;
        }
    }
    return field;
}

// Draws covers: sensors that together see every target that any sensor sees, none of them
// redundant.
class CoverDraw {
public:
    CoverDraw(const Field& field, int targets, Random& random)
        : field_(field), targets_(targets), words_(field.seen.Words()), random_(random),
          uncovered_(words_) {}

    std::vector<int> Draw() { return Minimal(Greedy()); }

private:
    int CountUncovered(int s) const {
        int count = 0;
        const std::uint64_t* set = field_.seen.Set(static_cast<std::size_t>(s));
        for (std::size_t w = 0; w < words_; ++w) count += BitCount(set[w] & uncovered_[w]);
        return count;
    }

    // A random uncovered target at a time, covered by one of its watchers that sees at least
    // half as many uncovered targets as the best of them.
    std::vector<int> Greedy() {
        std::vector<int> cover;
        std::copy(field_.coverable.Set(0), field_.coverable.Set(0) + words_, uncovered_.begin());
        int left = 0;
        for (const std::uint64_t word : uncovered_) left += BitCount(word);
        while (left != 0) {
            int target = 0;
            for (int pick = random_.Index(left);; ++target) {
                if (Has(uncovered_.data(), target) && pick-- == 0) break;
            }
            const std::vector<int>& watchers = field_.watchers[static_cast<std::size_t>(target)];
            int best = 0;
            for (int s : watchers) best = std::max(best, CountUncovered(s));
            std::vector<int> candidates;
            for (int s : watchers)
                if (2 * CountUncovered(s) >= best) candidates.push_back(s);
            const int chosen = candidates[static_cast<std::size_t>(
                random_.Index(static_cast<int>(candidates.size())))];
            cover.push_back(chosen);
            left -= CountUncovered(chosen);
            const std::uint64_t* set = field_.seen.Set(static_cast<std::size_t>(chosen));
            for (std::size_t w = 0; w < words_; ++w) uncovered_[w] &= ~set[w];
        }
        return cover;
    }

    // Drops redundant sensors: visits the cover in a random order (Fisher-Yates) and removes a
    // sensor when every target it sees is seen by another member too.
    std::vector<int> Minimal(std::vector<int> cover) {
        for (std::size_t i = cover.size(); i > 1; --i)
            std::swap(cover[i - 1],
                      cover[static_cast<std::size_t>(random_.Index(static_cast<int>(i)))]);
        std::vector<int> seenBy(static_cast<std::size_t>(targets_), 0);
        for (int s : cover) {
            const std::uint64_t* set = field_.seen.Set(static_cast<std::size_t>(s));
            for (int t = 0; t < targets_; ++t) seenBy[static_cast<std::size_t>(t)] += Has(set, t);
        }
        std::vector<int> minimal;
        for (int s : cover) {
            const std::uint64_t* set = field_.seen.Set(static_cast<std::size_t>(s));
            bool redundant = true;
            for (int t = 0; t < targets_; ++t)
                if (Has(set, t) && seenBy[static_cast<std::size_t>(t)] < 2) redundant = false;
            if (redundant) {
                for (int t = 0; t < targets_; ++t)
                    seenBy[static_cast<std::size_t>(t)] -= Has(set, t);
            } else {
                minimal.push_back(s);
            }
        }
        std::sort(minimal.begin(), minimal.end());
        return minimal;
    }

    const Field& field_;
    int targets_;
    std::size_t words_;
    Random& random_;
    std::vector<std::uint64_t> uncovered_;
};

}  // namespace

SensorNetwork MakeSensorNetwork(const SensorParameters& p) {
    SensorNetwork network;
    if (p.sensors < 1 || p.covers < 1) return network;
    const auto sensors = static_cast<std::size_t>(p.sensors);
    const int targets = std::max(p.targets, 1);
    network.batteries.resize(sensors);
    network.covers.resize(static_cast<std::size_t>(p.covers));
    Random random(p.seed);
    const Field field = Observe(p, sensors, targets, random);
    for (int& battery : network.batteries) battery = random.Uniform(p.batteryLow, p.batteryHigh);
    if (!field.anySeen) return network;
    CoverDraw draw(field, targets, random);
    std::set<std::vector<int>> drawn;
    for (std::vector<int>& cover : network.covers) {
        cover = draw.Draw();
        for (int redraw = 0; redraw < kRedraws && drawn.count(cover) != 0; ++redraw)
            cover = draw.Draw();
        drawn.insert(cover);
    }
    return network;
}

std::uint64_t ModelSeed(std::uint64_t baseSeed, int series, int experiment,
                        const SensorParameters& parameters) {
    // Each number in bits of its own (sensors and covers up to 5000 in 13 bits, targets up to 1000
    // and experiments up to 999 in 10, series up to 99 in 7): the key is one-to-one, and so are
    // the exclusive or with the mixed base seed and the mix.
    std::uint64_t key = static_cast<std::uint64_t>(parameters.sensors);
    key = key << 13 | static_cast<std::uint64_t>(parameters.covers);
    key = key << 10 | static_cast<std::uint64_t>(parameters.targets);
    key = key << 7 | static_cast<std::uint64_t>(series);
    key = key << 10 | static_cast<std::uint64_t>(experiment);
    // The base seed is mixed first because a raw one would only flip low bits of the key: base 1
    // with experiment 2 would meet base 0 with experiment 3.
    return Mix(Mix(baseSeed) ^ key);
}

}  // namespace orvanta_generate
