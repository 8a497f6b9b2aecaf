// Writes a named bench model (bench/Instances.h) as MPS with integer columns, through the formats
// of orvanta-solve, so that other solvers solve the same model (bench/hard/run.sh).
//
//   write_mps NAME FILE
#include <cstdio>
#include <fstream>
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
    std::ofstream out(argv[2], std::ios::binary);
    orvanta_formats::WriteMps(model, true, [&out](const char* data, std::size_t size) {
        return static_cast<bool>(out.write(data, static_cast<std::streamsize>(size)));
    });
    out.close();
    if (out) return 0;
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
}
