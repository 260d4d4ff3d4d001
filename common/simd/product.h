// SPDX-License-Identifier: BSD-3-Clause
// The one product of both modules, vectorised across independent output
// rows, for the instruction set of common/simd/vec.h:
//
//     acc[q] = ((+0.0 + c_0 M[q]) + c_1 M[stride + q]) + ... + c_{count-1} M[(count-1) stride + q]
//
// for q < rows, with c_k = coef[k * coef_step], every product rounded before
// it is added, k ascending: exactly the order of common/ordered_sums.h, so
// each element's bits do not depend on how many rows advance together. Then
// tail(q, acc) receives each vector of finished sums (a VW, V2 or V1 holding
// rows q, q + 1, ...), to apply a stage's element-wise arithmetic before
// anything is stored.
//
// Rows go in blocks of eight, four, two and one wide vectors, then one
// vector of each narrower width (four, two, one double) where that many are
// left: no load ever reaches past row `rows` - 1 of a column, so M needs no
// padding.
#pragma once

#include <cstddef>

#include "common/simd/vec.h"

namespace ltisim::simd::LTISIM_ISA {

// for_each<N>(f) calls f(std::integral_constant-like index) for 0 .. N-1,
// unrolled, so that f can use its index as a constant.
template <int I>
struct Index {
    static constexpr int value = I;
    constexpr operator int() const { return I; }
};

template <int N, int I = 0, typename F>
LTISIM_INLINE void for_each(F &&f)
{
    if constexpr (I < N) {
        f(Index<I>{});
        for_each<N, I + 1>(f);
    }
}

template <typename V, int R, typename Tail>
LTISIM_INLINE void product_block(std::ptrdiff_t q, const double *M, std::ptrdiff_t stride,
                                 const double *coef, std::ptrdiff_t coef_step, int count,
                                 Tail &tail)
{
    V acc[R];
    for_each<R>([&](auto r) { acc[r] = V::zero(); });
    for (int k = 0; k < count; ++k) {
        const V c = V::set1(coef[k * coef_step]);
        const double *column = M + k * stride + q;
        for_each<R>([&](auto r) { acc[r] = acc[r] + V::load(column + r * V::width) * c; });
    }
    for_each<R>([&](auto r) { tail(q + r * V::width, acc[r]); });
}

// The rows q .. rows - 1 left, fewer than V::width: a vector of each
// narrower width (V::Half, its half, and so on down to one double) where
// that many rows are left.
template <typename V, typename Tail>
LTISIM_INLINE void product_rest(std::ptrdiff_t q, int rows, const double *M, std::ptrdiff_t stride,
                                const double *coef, std::ptrdiff_t coef_step, int count, Tail &tail)
{
    if constexpr (V::width > 1) {
        using H = typename V::Half;
        if (rows - q >= H::width) {
            product_block<H, 1>(q, M, stride, coef, coef_step, count, tail);
            q += H::width;
        }
        product_rest<H>(q, rows, M, stride, coef, coef_step, count, tail);
    }
}

template <typename Tail>
LTISIM_INLINE void product(int rows, const double *M, std::ptrdiff_t stride, const double *coef,
                           std::ptrdiff_t coef_step, int count, Tail &&tail)
{
    constexpr int w = VW::width;
    std::ptrdiff_t q = 0;
    for (; rows - q >= 8 * w; q += 8 * w)
        product_block<VW, 8>(q, M, stride, coef, coef_step, count, tail);
    if (rows - q >= 4 * w) {
        product_block<VW, 4>(q, M, stride, coef, coef_step, count, tail);
        q += 4 * w;
    }
    if (rows - q >= 2 * w) {
        product_block<VW, 2>(q, M, stride, coef, coef_step, count, tail);
        q += 2 * w;
    }
    if (rows - q >= w) {
        product_block<VW, 1>(q, M, stride, coef, coef_step, count, tail);
        q += w;
    }
    product_rest<VW>(q, rows, M, stride, coef, coef_step, count, tail);
}

}  // namespace ltisim::simd::LTISIM_ISA
