// SPDX-License-Identifier: BSD-3-Clause
// The two-lane vector of SSE2, which the sets sse2 and avx2 share.
// Included by their headers (common/simd/sets/), in no other way.
#pragma once

#include <array>
#include <immintrin.h>

namespace ltisim::simd::LTISIM_ISA {

struct V2 {
    static constexpr int width = 2;
    using Half = V1;
    __m128d v;
    static V2 zero() { return {_mm_setzero_pd()}; }
    static V2 set1(double x) { return {_mm_set1_pd(x)}; }
    static V2 load(const double *p) { return {_mm_loadu_pd(p)}; }
    void store(double *p) const { _mm_storeu_pd(p, v); }
    static V2 gather(const double *const *from, std::ptrdiff_t at)
    {
        return {_mm_loadh_pd(_mm_load_sd(from[0] + at), from[1] + at)};
    }
    void scatter(double *const *to, std::ptrdiff_t at) const
    {
        _mm_storel_pd(to[0] + at, v);
        _mm_storeh_pd(to[1] + at, v);
    }
    static void transpose(V2 (&r)[2])
    {
        const __m128d a = r[0].v, b = r[1].v;
        r[0].v = _mm_unpacklo_pd(a, b);
        r[1].v = _mm_unpackhi_pd(a, b);
    }
    template <int lane>
    static V2 lane_broadcast(V2 a)
    {
        static_assert(lane == 0 || lane == 1);
        return {lane == 0 ? _mm_unpacklo_pd(a.v, a.v) : _mm_unpackhi_pd(a.v, a.v)};
    }
    friend V2 operator+(V2 a, V2 b) { return {_mm_add_pd(a.v, b.v)}; }
    friend V2 operator*(V2 a, V2 b) { return {_mm_mul_pd(a.v, b.v)}; }
    friend V2 operator/(V2 a, V2 b) { return {_mm_div_pd(a.v, b.v)}; }
    static bool all_at_least(V2 a, V2 b) { return _mm_movemask_pd(_mm_cmpge_pd(a.v, b.v)) == 3; }
    static bool within(V2 a, double limit) { return within(a, set1(limit)); }
    static bool within(V2 a, V2 limit)
    {
        const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), a.v);
        return _mm_movemask_pd(_mm_cmple_pd(magnitude, limit.v)) == 3;
    }
};

}  // namespace ltisim::simd::LTISIM_ISA
