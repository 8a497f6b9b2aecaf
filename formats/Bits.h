// The lowest set bit of a word, for visiting the 1s of a row or a column by their bits.
#ifndef ORVANTA_FORMATS_BITS_H
#define ORVANTA_FORMATS_BITS_H

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace orvanta_formats {

// bits must not be 0.
inline int LowestBit(std::uint64_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index = 0;
    _BitScanForward64(&index, bits);
    return static_cast<int>(index);
#else
    return __builtin_ctzll(bits);
#endif
}

}  // namespace orvanta_formats

#endif
