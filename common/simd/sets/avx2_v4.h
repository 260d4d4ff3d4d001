// SPDX-License-Identifier: BSD-3-Clause
// The four-lane vector of AVX2 (no FMA), which avx2 and any wider x86 set
// share. Included by their headers (common/simd/sets/), in no other way.
#pragma once

#include <immintrin.h>

#include "common/simd/sets/sse2_v2.h"

namespace ltisim::simd::LTISIM_ISA {

struct V4 {
    static constexpr int width = 4;
    using Half = V2;
    __m256d v;
    static V4 zero() { return {_mm256_setzero_pd()}; }
    static V4 set1(double x) { return {_mm256_set1_pd(x)}; }
    static V4 load(const double *p) { return {_mm256_loadu_pd(p)}; }
    void store(double *p) const { _mm256_storeu_pd(p, v); }
    static V4 gather(const double *const *from, std::ptrdiff_t at)
    {
        const __m128d lo = _mm_loadh_pd(_mm_load_sd(from[0] + at), from[1] + at);
        const __m128d hi = _mm_loadh_pd(_mm_load_sd(from[2] + at), from[3] + at);
        return {_mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1)};
    }
    void scatter(double *const *to, std::ptrdiff_t at) const
    {
        const __m128d lo = _mm256_castpd256_pd128(v), hi = _mm256_extractf128_pd(v, 1);
        _mm_storel_pd(to[0] + at, lo);
        _mm_storeh_pd(to[1] + at, lo);
        _mm_storel_pd(to[2] + at, hi);
        _mm_storeh_pd(to[3] + at, hi);
    }
    static void transpose(V4 (&r)[4])
    {
        const __m256d t0 = _mm256_unpacklo_pd(r[0].v, r[1].v);
        const __m256d t1 = _mm256_unpackhi_pd(r[0].v, r[1].v);
        const __m256d t2 = _mm256_unpacklo_pd(r[2].v, r[3].v);
        const __m256d t3 = _mm256_unpackhi_pd(r[2].v, r[3].v);
        r[0].v = _mm256_permute2f128_pd(t0, t2, 0x20);
        r[1].v = _mm256_permute2f128_pd(t1, t3, 0x20);
        r[2].v = _mm256_permute2f128_pd(t0, t2, 0x31);
        r[3].v = _mm256_permute2f128_pd(t1, t3, 0x31);
    }
    template <int lane>
    static V4 lane_broadcast(V4 a)
    {
        static_assert(lane >= 0 && lane < 4);
        if constexpr (lane == 0)
            return {_mm256_broadcastsd_pd(_mm256_castpd256_pd128(a.v))};
        else
            return {_mm256_permute4x64_pd(a.v, lane * 0x55)};
    }
    friend V4 operator+(V4 a, V4 b) { return {_mm256_add_pd(a.v, b.v)}; }
    friend V4 operator*(V4 a, V4 b) { return {_mm256_mul_pd(a.v, b.v)}; }
    friend V4 operator/(V4 a, V4 b) { return {_mm256_div_pd(a.v, b.v)}; }
    static bool all_at_least(V4 a, V4 b)
    {
        return _mm256_movemask_pd(_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)) == 15;
    }
    static bool within(V4 a, double limit) { return within(a, set1(limit)); }
    static bool within(V4 a, V4 limit)
    {
        const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v);
        return _mm256_movemask_pd(_mm256_cmp_pd(magnitude, limit.v, _CMP_LE_OQ)) == 15;
    }
};

}  // namespace ltisim::simd::LTISIM_ISA
