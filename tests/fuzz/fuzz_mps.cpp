// libFuzzer target for the MPS reader of orvanta-solve (tools/fuzz-reader.sh); the checks are in
// fuzz_standard.h.
#include "fuzz_standard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz_standard::Check(data, size, orvanta_formats::StandardFormat::Mps);
}
