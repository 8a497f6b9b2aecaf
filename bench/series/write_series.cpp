// Writes a series of sensor-network models as LP text files, output/WSN_SS_EEE.LP for the
// experiments 0..COUNT-1 of series SS, each of its own seed (the experiment's number + 1), for the
// series benchmark (bench/series/run.sh).
// Usage: write_series SERIES COUNT SIZE
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "Instances.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: write_series SERIES COUNT SIZE\n";
        return 2;
    }
    const int series = std::atoi(argv[1]);
    const int count = std::atoi(argv[2]);
    const int size = std::atoi(argv[3]);
    std::filesystem::create_directories("output");
    for (int experiment = 0; experiment < count; ++experiment) {
        OVMathModel model;
        bench::MakeSensorNetwork(model, size, size, static_cast<std::uint64_t>(experiment) + 1);
        model.WriteOutput(series, experiment);
    }
    return 0;
}
