// SPDX-License-Identifier: BSD-3-Clause
// What the tests of both modules share: bit patterns of doubles and a small
// deterministic generator that gives the same numbers on every platform
// (unlike the standard library's distributions).
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace testsupport {

inline std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi), from 53 random bits.
    double uniform(double lo, double hi)
    {
        return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1.0p-53);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

}  // namespace testsupport
