#include "SensorSeries.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace orvanta_generate {

std::int64_t RadiusSquaredOf(double radius) {
    const double points = radius * static_cast<double>(kFieldSide);
    return std::llround(points * points);
}

double RadiusOf(std::int64_t radiusSquared) {
    return std::sqrt(static_cast<double>(radiusSquared)) / static_cast<double>(kFieldSide);
}

std::string ModelFileName(int series, int experiment) {
    char name[32];
    std::snprintf(name, sizeof name, "WSN_%02d_%03d.LP", series, experiment);
    return name;
}

std::string ManifestFileName(int series) {
    char name[32];
    std::snprintf(name, sizeof name, "WSN_%02d.manifest.csv", series);
    return name;
}

const char kManifestHeader[] =
    "file,series,experiment,sensors,covers,targets,radius,battery_low,battery_high,base_seed,"
    "seed,version\n";

std::string ManifestLine(int series, int experiment, const SensorParameters& parameters,
                         std::uint64_t baseSeed, const std::string& version) {
    // The shortest text that reads back as the same radius, in any locale.
    char radius[32];
    const std::to_chars_result written =
        std::to_chars(radius, radius + sizeof radius, RadiusOf(parameters.radiusSquared));
    return ModelFileName(series, experiment) + "," + std::to_string(series) + "," +
           std::to_string(experiment) + "," + std::to_string(parameters.sensors) + "," +
           std::to_string(parameters.covers) + "," + std::to_string(parameters.targets) + "," +
           std::string(radius, written.ptr) + "," + std::to_string(parameters.batteryLow) + "," +
           std::to_string(parameters.batteryHigh) + "," + std::to_string(baseSeed) + "," +
           std::to_string(parameters.seed) + "," + version + "\n";
}

}  // namespace orvanta_generate
