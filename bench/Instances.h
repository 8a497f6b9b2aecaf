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
