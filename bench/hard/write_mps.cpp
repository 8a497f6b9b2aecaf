// Writes a named bench model (bench/Instances.h) as MPS with integer columns, through the formats
// of orvanta-solve, so that other solvers solve the same model (bench/hard/run.sh).
//
//   write_mps NAME FILE
#include <cstdio>
#include <mutex>
#include <string>

#include "Instances.h"
#include "StandardFormats.h"
#include "orvanta/OVMathModel.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_mps NAME FILE\n");
        return 2;
    }
    OVMathModel model;
    if (!bench::FillNamed(argv[1], model)) {
        std::fprintf(stderr, "unknown instance %s\n", argv[1]);
        return 2;
    }
    std::mutex stdoutMutex;
    std::string problem;
    if (orvanta_formats::WriteMps(model, argv[2], true, stdoutMutex, problem)) return 0;
    std::fprintf(stderr, "%s: %s\n", argv[2], problem.c_str());
    return 1;
}
