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

// Values on which a sum's sign of zero and a NaN's payload show: half of
// them zeros of either sign, the rest small numbers of either sign whose
// products and sums are exact. One entry of a case may then be made special
// (special_value): a NaN of its own payload or an infinity, never both in
// one case, so that which NaN a sum of two passes on never depends on the
// order of its operands.
inline double zero_heavy(Random &rng)
{
    static constexpr double values[] = {0.0, -0.0, 0.0, -0.0, 1.0, -1.0, 0.5, -2.0};
    return values[rng.below(8)];
}

inline double special_value(Random &rng, bool nan)
{
    if (nan)
        return std::bit_cast<double>(0x7ff8000000000000ull | (1 + rng.below(0xffff)) |
                                     (rng.below(2) == 0 ? 0 : 0x8000000000000000ull));
    return rng.below(2) == 0 ? __builtin_inf() : -__builtin_inf();
}

// Every element of v drawn by zero_heavy.
inline void fill_zero_heavy(Random &rng, std::vector<double> &v)
{
    for (double &e : v)
        e = zero_heavy(rng);
}

}  // namespace testsupport
