// SPDX-License-Identifier: BSD-3-Clause
// The inner loop of every matrix product in both modules: a row of
// independent running sums advancing together,
//     out[q] = ((+0.0 + c_0 v_0[q]) + c_1 v_1[q]) + ... + c_{count-1} v_{count-1}[q],
// for q < width, with c_k = coef[k * coef_step] and v_k = vec(k), a pointer
// to contiguous doubles. Each sum starts at +0.0 and adds its separately
// rounded products in ascending k, whatever the width: the sums are taken
// in blocks of 8, 4, 2 and 1 held in registers, which only changes how many
// independent sums advance at once. out must not overlap any v_k or coef.
#pragma once

#include <cstddef>

namespace ordered {

template <std::size_t Width, typename Vectors>
inline void block(double *out, const double *coef, std::ptrdiff_t coef_step, Vectors vec,
                  std::size_t count, std::size_t q0)
{
    double s[Width];
    for (std::size_t w = 0; w < Width; ++w)
        s[w] = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        const double c = coef[static_cast<std::ptrdiff_t>(k) * coef_step];
        const double *v = vec(k) + q0;
        for (std::size_t w = 0; w < Width; ++w)
            s[w] = s[w] + c * v[w];
    }
    for (std::size_t w = 0; w < Width; ++w)
        out[q0 + w] = s[w];
}

template <typename Vectors>
inline void sums(double *out, std::size_t width, const double *coef, std::ptrdiff_t coef_step,
                 Vectors vec, std::size_t count)
{
    std::size_t q = 0;
    for (; width - q >= 8; q += 8)
        block<8>(out, coef, coef_step, vec, count, q);
    if (width - q >= 4) {
        block<4>(out, coef, coef_step, vec, count, q);
        q += 4;
    }
    if (width - q >= 2) {
        block<2>(out, coef, coef_step, vec, count, q);
        q += 2;
    }
    if (width - q >= 1)
        block<1>(out, coef, coef_step, vec, count, q);
}

}  // namespace ordered
