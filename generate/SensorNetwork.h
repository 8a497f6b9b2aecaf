// Sensor-network lifetime models, as orvanta-generate writes them and the benchmarks solve them.
//
// A model is a pure function of its parameters: the same parameters give the same model on every
// platform and standard library, because the random numbers come from our own splitmix64 and every
// mapping to a range is done in integer arithmetic (no <random> distributions, no floating point in
// the sensor geometry). Plain data out, so that the code needs no part of the library.
#ifndef ORVANTA_GENERATE_SENSORNETWORK_H
#define ORVANTA_GENERATE_SENSORNETWORK_H

#include <cstdint>
#include <vector>

namespace orvanta_generate {

// splitmix64 (Steele, Lea, Flood): a tiny generator with a full 2^64 period whose outputs pass
// BigCrush; more than enough for instance generation, and trivially portable.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next();
    // Uniform in [low, high] (low <= high), by rejection so that no value is favoured.
    int Uniform(int low, int high);
    // Uniform in [0, count - 1], count >= 1.
    int Index(int count) { return Uniform(0, count - 1); }

private:
    std::uint64_t state_;
};

// The field is a torus of kFieldSide x kFieldSide integer points.
constexpr std::int64_t kFieldSide = 65536;
// round(0.075 / pi * kFieldSide^2): the disc of this squared radius covers 7.5% of the field.
constexpr std::int64_t kDefaultRadiusSquared = 102534791;

struct SensorParameters {
    int sensors = 1000;  // the rows, 1..5000
    int covers = 1000;   // the columns, 1..5000
    int targets = 30;    // 1..1000
    // A sensor sees a target within this squared distance, in field points.
    std::int64_t radiusSquared = kDefaultRadiusSquared;
    // The batteries, the rows' right parts, are uniform in [batteryLow, batteryHigh].
    int batteryLow = 1;
    int batteryHigh = 20;
    std::uint64_t seed = 1;
};

// The model: the battery of every sensor and, for every cover, its sensors in ascending order.
struct SensorNetwork {
    std::vector<int> batteries;
    std::vector<std::vector<int>> covers;
};

// Rows are sensors, columns are covers, a cell is 1 when the sensor belongs to the cover, a right
// part is the sensor's battery. Maximizing the sum of the columns maximizes the network lifetime:
// how long the covers can be switched on one after another.
//
// The sensors and the targets are placed uniformly on the field; a sensor sees the targets within
// the radius (by default each target is seen by about 7.5% of the sensors, and about 10% of the
// sensors see none of 30 targets: their rows stay empty). A cover is built by randomized greedy:
// while a target is uncovered, take one at random and add one of the sensors that see it, chosen
// at random among those that cover at least half as many uncovered targets as the best; then drop
// redundant sensors in random order, so every cover is minimal. Targets that no sensor sees are
// left out of the covers (with none seen, every cover is empty). A cover equal to an earlier one is
// drawn again, up to a bound, so the covers are distinct unless the network has too few of them.
SensorNetwork MakeSensorNetwork(const SensorParameters& parameters);

// The seed of the model numbered experiment in series, from the base seed: a one-to-one map of
// (series, experiment, sensors, covers, targets) for each base seed, so that no two models of one
// base seed share a seed, whatever their series, number or size.
std::uint64_t ModelSeed(std::uint64_t baseSeed, int series, int experiment,
                        const SensorParameters& parameters);

}  // namespace orvanta_generate

#endif
