/*
 * Exposes the sensor-network generator to Python, along with the file names, table columns,
 * defaults and versions that go with it. SensorModel derives the model's seed, generates the
 * network in C++ and copies it into numpy arrays; BindStudy registers it next to thin bindings of
 * the shared functions and constants. The interpreter is released for the generating and the
 * copying, and held wherever Python objects are created.
 */
#include "Study.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <utility>

#include "BuildVersions.h"
#include "CsvSchema.h"
#include "SensorNetwork.h"
#include "SensorSeries.h"

namespace py = pybind11;

namespace {

using orvanta_generate::SensorParameters;

// The model numbered experiment in series, as orvanta-generate makes it: its dense matrix (int8,
// sensors x covers), its batteries, its own seed and its manifest line. The caller has checked
// every number against the program's ranges.
py::tuple SensorModel(int series, int experiment, std::uint64_t baseSeed, int sensors, int covers,
                      int targets, std::int64_t radiusSquared, int batteryLow, int batteryHigh) {
    SensorParameters parameters;
    parameters.sensors = sensors;
    parameters.covers = covers;
    parameters.targets = targets;
    parameters.radiusSquared = radiusSquared;
    parameters.batteryLow = batteryLow;
    parameters.batteryHigh = batteryHigh;
    // Comes after the other fields are set, because the seed is derived from them as well as from
    // the base seed and the model's numbers.
    parameters.seed = orvanta_generate::ModelSeed(baseSeed, series, experiment, parameters);
    orvanta_generate::SensorNetwork network;
    {
        // A large network takes a while: other threads run meanwhile.
        py::gil_scoped_release release;
        network = orvanta_generate::MakeSensorNetwork(parameters);
    }
    // Allocating an array needs the interpreter, so both are made between the two released
    // sections.
    py::array_t<std::int8_t> matrix({static_cast<py::ssize_t>(sensors),
                                     static_cast<py::ssize_t>(covers)});
    py::array_t<std::int64_t> batteries(static_cast<py::ssize_t>(sensors));
    {
        // The views are taken before the release; the loops then write plain memory through them,
        // without bounds checks or Python calls.
        auto cells = matrix.mutable_unchecked<2>();
        auto rights = batteries.mutable_unchecked<1>();
        py::gil_scoped_release release;
        for (py::ssize_t s = 0; s < sensors; ++s) {
            rights(s) = network.batteries[static_cast<std::size_t>(s)];
            // A new numpy array of a given shape is not cleared, so the zeros must be written
            // before the ones.
            for (py::ssize_t c = 0; c < covers; ++c) cells(s, c) = 0;
        }
        // Each cover lists the sensors it uses, and a cover is a column: if covers[2] holds 0 and
        // 5, cells (0, 2) and (5, 2) become 1.
        for (std::size_t c = 0; c < network.covers.size(); ++c)
            for (const int s : network.covers[c]) cells(s, static_cast<py::ssize_t>(c)) = 1;
    }
    // The tuple's order is what the Python caller unpacks. It carries the model's own seed, while
    // the manifest line is also given the base seed.
    return py::make_tuple(
        std::move(matrix), std::move(batteries), py::int_(parameters.seed),
        orvanta_generate::ManifestLine(series, experiment, parameters, baseSeed, orvanta_results::kOrvantaVersion));
}

}  // namespace

void BindStudy(py::module_& module) {
    module.def("_sensor_model", &SensorModel, py::arg("series"), py::arg("experiment"),
               py::arg("base_seed"), py::arg("sensors"), py::arg("covers"), py::arg("targets"),
               py::arg("radius_squared"), py::arg("battery_low"), py::arg("battery_high"),
               "(matrix, right_parts, seed, manifest_line) of one model of orvanta-generate.");
    module.def("_radius_squared", &orvanta_generate::RadiusSquaredOf, py::arg("radius"),
               "The squared radius in field points of a radius as a fraction of the side.");
    module.def("_radius", &orvanta_generate::RadiusOf, py::arg("radius_squared"),
               "The radius as a fraction of the side that gives back the squared radius.");
    module.def("_model_file_name", &orvanta_generate::ModelFileName, py::arg("series"),
               py::arg("experiment"));
    module.def("_manifest_file_name", &orvanta_generate::ManifestFileName, py::arg("series"));
    module.def("_wide_columns", &orvanta_results::WideColumns, py::arg("continuous"),
               py::arg("integer"),
               "The wide table's columns after name, file and the parameters, for these variants.");
    module.attr("_manifest_header") = py::str(orvanta_generate::kManifestHeader);
    module.attr("_default_radius_squared") = py::int_(orvanta_generate::kDefaultRadiusSquared);
    // Versions fixed when the module was built, keyed by library name.
    py::dict built;
    built["orvanta"] = orvanta_results::kOrvantaVersion;
    built["clp"] = orvanta_results::kClpVersion;
    built["cbc"] = orvanta_results::kCbcVersion;
    module.attr("_built_with") = built;
}
