// splitmix64: a stream of numbers that depends on its seed alone, the same on every platform, for
// the searches' random choices (which must repeat for the same model and options).
#ifndef ORVANTA_SOLVER_SPLITMIX_H
#define ORVANTA_SOLVER_SPLITMIX_H

#include <cstddef>
#include <cstdint>

namespace orvanta_solver {

class Splitmix {
public:
    explicit Splitmix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // A whole number below n, for n above 0; the bias of the remainder is below n / 2^64.
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

private:
    std::uint64_t state_;
};

}  // namespace orvanta_solver

#endif
