// SPDX-License-Identifier: BSD-3-Clause
// Advanced SIMD of AArch64: two doubles a vector.
// Included by common/simd/vec.h, in no other way.
#pragma once

#include <arm_neon.h>
#include <array>

namespace ltisim::simd::LTISIM_ISA {

struct V2 {
    static constexpr int width = 2;
    using Half = V1;
    float64x2_t v;
    static V2 zero() { return {vdupq_n_f64(0.0)}; }
    static V2 set1(double x) { return {vdupq_n_f64(x)}; }
    static V2 load(const double *p) { return {vld1q_f64(p)}; }
    void store(double *p) const { vst1q_f64(p, v); }
    static V2 gather(const double *const *from, std::ptrdiff_t at)
    {
        return {vcombine_f64(vld1_f64(from[0] + at), vld1_f64(from[1] + at))};
    }
    void scatter(double *const *to, std::ptrdiff_t at) const
    {
        vst1q_lane_f64(to[0] + at, v, 0);
        vst1q_lane_f64(to[1] + at, v, 1);
    }
    static void transpose(V2 (&r)[2])
    {
        const float64x2_t a = r[0].v, b = r[1].v;
        r[0].v = vzip1q_f64(a, b);
        r[1].v = vzip2q_f64(a, b);
    }
    template <int lane>
    static V2 lane_broadcast(V2 a)
    {
        static_assert(lane == 0 || lane == 1);
        return {vdupq_laneq_f64(a.v, lane)};
    }
    friend V2 operator+(V2 a, V2 b) { return {vaddq_f64(a.v, b.v)}; }
    friend V2 operator*(V2 a, V2 b) { return {vmulq_f64(a.v, b.v)}; }
    friend V2 operator/(V2 a, V2 b) { return {vdivq_f64(a.v, b.v)}; }
    static bool all_at_least(V2 a, V2 b)
    {
        const uint64x2_t m = vcgeq_f64(a.v, b.v);
        return (vgetq_lane_u64(m, 0) & vgetq_lane_u64(m, 1)) != 0;
    }
    static bool within(V2 a, double limit) { return within(a, set1(limit)); }
    static bool within(V2 a, V2 limit)
    {
        const uint64x2_t ok = vcaleq_f64(a.v, limit.v);
        return (vgetq_lane_u64(ok, 0) & vgetq_lane_u64(ok, 1)) != 0;
    }
};

// The set's tuning (common/simd/vec.h).
struct Traits {
    using Wide = V2;
    using Register = V2;
    using Lane = V2;
    static constexpr bool lanes = true;
    // A state in a quarter of the register file: eight of thirty-two vectors.
    static constexpr int register_states = 16;
    static constexpr std::array<int, 9> lagsim_chains = {0, 4, 3, 2, 2, 1, 1, 1, 1};
    static constexpr std::array<int, 9> odesim_chains = {0, 4, 2, 2, 2, 1, 1, 1, 1};
};

}  // namespace ltisim::simd::LTISIM_ISA
