/*
 * Converts radii between a fraction of the field's side and squared field points, formats and
 * parses model file names, and builds the manifest's text. ManifestLine takes its file name from
 * ModelFileName and its radius from RadiusOf, while ManifestColumns splits the column names out of
 * the header string. No function keeps state between calls.
 */
#include "SensorSeries.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvanta_generate {

std::int64_t RadiusSquaredOf(double radius) {
    const double points = radius * static_cast<double>(kFieldSide);
    // Rounds to the nearest integer: 0.5 gives 32768 points, hence 1073741824.
    return std::llround(points * points);
}

double RadiusOf(std::int64_t radiusSquared) {
    return std::sqrt(static_cast<double>(radiusSquared)) / static_cast<double>(kFieldSide);
}

std::string ModelFileName(int series, int experiment) {
    char name[32];
    // The widths are minimums: series 100 would give a 14-character name, which ParseModelFileName
    // refuses.
    std::snprintf(name, sizeof name, "WSN_%02d_%03d.LP", series, experiment);
    return name;
}

bool ParseModelFileName(const std::string& name, int& series, int& experiment) {
    const auto digits = [&name](std::size_t at, std::size_t count, int& value) {
        value = 0;
        for (std::size_t k = at; k < at + count; ++k) {
            if (name[k] < '0' || name[k] > '9') return false;
            value = value * 10 + (name[k] - '0');
        }
        return true;
    };
    // "WSN_" SS "_" EEE ".LP": 13 characters.
    return name.size() == 13 && name.compare(0, 4, "WSN_") == 0 && name[6] == '_' &&
           name.compare(10, 3, ".LP") == 0 && digits(4, 2, series) && digits(7, 3, experiment);
}

std::string ManifestFileName(int series) {
    char name[32];
    std::snprintf(name, sizeof name, "WSN_%02d.manifest.csv", series);
    return name;
}

// The fields ManifestLine joins must keep this order.
const char kManifestHeader[] =
    "file,series,experiment,sensors,covers,targets,radius,battery_low,battery_high,base_seed,"
    "seed,version\n";

std::vector<std::string> ManifestColumns() {
    std::vector<std::string> names(1);
    // Stopping at the line end keeps it out of the last name, "version".
    for (const char* c = kManifestHeader; *c != '\n' && *c != '\0'; ++c) {
        if (*c == ',') names.emplace_back(); else names.back() += *c;
    }
    return names;
}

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
