// SPDX-License-Identifier: BSD-3-Clause
// The generic set: plain C++, whatever the compiler makes of it on any machine;
// one double a vector, and no lane kernels.
// Included by common/simd/vec.h, in no other way.
#pragma once

#include <array>

namespace ltisim::simd::LTISIM_ISA {

// Two lanes in plain C++.
struct V2 {
    static constexpr int width = 2;
    using Half = V1;
    double v[2];
    static V2 zero() { return {{0.0, 0.0}}; }
    static V2 set1(double x) { return {{x, x}}; }
    static V2 load(const double *p) { return {{p[0], p[1]}}; }
    void store(double *p) const
    {
        p[0] = v[0];
        p[1] = v[1];
    }
    static V2 gather(const double *const *from, std::ptrdiff_t at)
    {
        return {{from[0][at], from[1][at]}};
    }
    void scatter(double *const *to, std::ptrdiff_t at) const
    {
        to[0][at] = v[0];
        to[1][at] = v[1];
    }
    static void transpose(V2 (&r)[2])
    {
        const double b0 = r[1].v[0];
        r[1].v[0] = r[0].v[1];
        r[0].v[1] = b0;
    }
    template <int lane>
    static V2 lane_broadcast(V2 a)
    {
        static_assert(lane == 0 || lane == 1);
        return {{a.v[lane], a.v[lane]}};
    }
    friend V2 operator+(V2 a, V2 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
    friend V2 operator*(V2 a, V2 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
    friend V2 operator/(V2 a, V2 b) { return {{a.v[0] / b.v[0], a.v[1] / b.v[1]}}; }
    static bool all_at_least(V2 a, V2 b) { return a.v[0] >= b.v[0] && a.v[1] >= b.v[1]; }
    static bool within(V2 a, double limit) { return within(a, set1(limit)); }
    static bool within(V2 a, V2 limit)
    {
        return a.v[0] <= limit.v[0] && a.v[0] >= -limit.v[0] && a.v[1] <= limit.v[1] &&
               a.v[1] >= -limit.v[1];
    }
};

// The set's tuning (common/simd/vec.h).
struct Traits {
    using Wide = V1;
    using Register = V1;
    using Lane = V1;
    static constexpr bool lanes = false;
    static constexpr int register_states = 8;
    static constexpr std::array<int, 9> lagsim_chains = {0, 1, 1, 1, 1, 1, 1, 1, 1};
    static constexpr std::array<int, 9> odesim_chains = {0, 1, 1, 1, 1, 1, 1, 1, 1};
};

}  // namespace ltisim::simd::LTISIM_ISA
