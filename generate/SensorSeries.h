// A series of sensor-network models as orvanta-generate numbers, names and describes them: the
// radius as a fraction of the field's side, the file names and the manifest's lines. Shared by
// the program and the Python module, so that both write the same names and the same lines.
#ifndef ORVANTA_GENERATE_SENSORSERIES_H
#define ORVANTA_GENERATE_SENSORSERIES_H

#include <cstdint>
#include <string>
#include <vector>

#include "SensorNetwork.h"

namespace orvanta_generate {

// The squared radius in field points of a radius given as a fraction of the field's side.
std::int64_t RadiusSquaredOf(double radius);
// The fraction that gives back the same squared radius through RadiusSquaredOf.
double RadiusOf(std::int64_t radiusSquared);

// "WSN_SS_EEE.LP", the name the library's LP text writer gives the model.
std::string ModelFileName(int series, int experiment);
// The series and experiment of a name "WSN_SS_EEE.LP"; false for any other name.
bool ParseModelFileName(const std::string& name, int& series, int& experiment);
// "WSN_SS.manifest.csv", beside the models of the series.
std::string ManifestFileName(int series);

// The manifest's first line, with its line end.
extern const char kManifestHeader[];
// The names of the manifest's columns, in their order ("file", the model's name, first).
std::vector<std::string> ManifestColumns();
// The manifest's line of one model (parameters.seed is the model's own seed), with its line end.
std::string ManifestLine(int series, int experiment, const SensorParameters& parameters,
                         std::uint64_t baseSeed, const std::string& version);

}  // namespace orvanta_generate

#endif
