// SPDX-License-Identifier: BSD-3-Clause
// Vectors of doubles for one instruction set, chosen by the macro LTISIM_ISA
// that the including file defines first (generic, sse2, avx2 or neon; the
// build compiles each such file with that set's flags). Everything here lives
// in namespace ltisim::simd::LTISIM_ISA, so that code built for one set never
// stands in for another's at link time.
//
//   V1  one double
//   V2  two doubles, the narrow vector whose lanes broadcast cheaply
//   VW  the widest vector of the set (V2, or V4, four doubles, with AVX2)
//   VS  the vector of the register kernels (V2, or V4 with AVX2): the widest
//       whose lanes broadcast within a few cycles
//
// Each offers zero, set1 (broadcast a value), load and store (unaligned),
// gather and scatter (lane l from or to an array of its own), transpose
// (of width vectors),
// lane broadcast (V2, V4), within (every lane's magnitude at most a limit,
// or each lane's at most its own, NaN never), all_at_least (every lane of a at least that of b, NaN never),
// and the separately rounded IEEE +, *, / of each lane: no fused
// multiply-add, whatever the set.
#pragma once

#include <cstddef>

#include "common/inline.h"

#if !defined(LTISIM_ISA)
#error "define LTISIM_ISA (generic, sse2, avx2 or neon) before including common/simd/vec.h"
#endif

#define LTISIM_ISA_generic 1
#define LTISIM_ISA_sse2 2
#define LTISIM_ISA_avx2 3
#define LTISIM_ISA_neon 4
#define LTISIM_ISA_ID_(isa) LTISIM_ISA_##isa
#define LTISIM_ISA_ID(isa) LTISIM_ISA_ID_(isa)
#define LTISIM_ISA_IS(name) (LTISIM_ISA_ID(LTISIM_ISA) == LTISIM_ISA_##name)

#if LTISIM_ISA_IS(sse2) || LTISIM_ISA_IS(avx2)
#include <immintrin.h>
#elif LTISIM_ISA_IS(neon)
#include <arm_neon.h>
#endif

namespace ltisim::simd::LTISIM_ISA {

struct V1 {
    static constexpr int width = 1;
    double v;
    static V1 zero() { return {0.0}; }
    static V1 set1(double x) { return {x}; }
    static V1 load(const double *p) { return {*p}; }
    void store(double *p) const { *p = v; }
    // Lane l from from[l][at], and lane l to to[l][at]: lanes of different
    // arrays, without a round trip through memory.
    static V1 gather(const double *const *from, std::ptrdiff_t at) { return {from[0][at]}; }
    void scatter(double *const *to, std::ptrdiff_t at) const { to[0][at] = v; }
    // Rows r[0 .. width-1] become the columns: a width x width transpose.
    static void transpose(V1 (&)[1]) {}
    template <int lane>
    static V1 lane_broadcast(V1 a)
    {
        static_assert(lane == 0);
        return a;
    }
    friend V1 operator+(V1 a, V1 b) { return {a.v + b.v}; }
    friend V1 operator*(V1 a, V1 b) { return {a.v * b.v}; }
    friend V1 operator/(V1 a, V1 b) { return {a.v / b.v}; }
    // |a| <= limit in every lane (false for a NaN lane).
    static bool within(V1 a, double limit) { return a.v <= limit && a.v >= -limit; }
    // |a| <= limit lane by lane, in every lane (false for a NaN lane).
    static bool within(V1 a, V1 limit) { return a.v <= limit.v && a.v >= -limit.v; }
    static bool all_at_least(V1 a, V1 b) { return a.v >= b.v; }
};

#if LTISIM_ISA_IS(sse2) || LTISIM_ISA_IS(avx2)

struct V2 {
    static constexpr int width = 2;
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

#elif LTISIM_ISA_IS(neon)

struct V2 {
    static constexpr int width = 2;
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

#else

// Two lanes in plain C++: what the compiler makes of it on any machine.
struct V2 {
    static constexpr int width = 2;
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

#endif

#if LTISIM_ISA_IS(avx2)

struct V4 {
    static constexpr int width = 4;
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
using VW = V4;
using VS = V4;

#elif LTISIM_ISA_IS(generic)

using VW = V1;
using VS = V1;

#else

using VW = V2;
using VS = V2;

#endif

}  // namespace ltisim::simd::LTISIM_ISA
