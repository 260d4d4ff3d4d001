// SPDX-License-Identifier: BSD-3-Clause
// Trajectories side by side: the lane kernels of the ensembles hold element
// e of `width` trajectories in one Lanes value, lane l the l-th trajectory,
// and do to every lane exactly what the single-trajectory kernels do to that
// trajectory's element, in the same order, with the same operands on the
// same side of each operation. Include after defining LTISIM_ISA
// (common/simd/vec.h).
//
// Lanes<V, G> is G vectors V wide (G independent chains, for the few-state
// systems whose chains would otherwise leave the processor waiting). Their
// operands are laid out lane-interleaved ("structure of arrays"): element e
// of lane l at e * width + l.
#pragma once

#include "common/simd/product.h"

namespace ltisim::simd::LTISIM_ISA {

template <typename V, int G>
struct Lanes {
    static constexpr int width = V::width * G;
    V v[G];

    static LTISIM_INLINE Lanes zero()
    {
        Lanes r;
        for_each<G>([&](auto g) LTISIM_INLINE_LAMBDA { r.v[g] = V::zero(); });
        return r;
    }
    static LTISIM_INLINE Lanes set1(double x)
    {
        Lanes r;
        for_each<G>([&](auto g) LTISIM_INLINE_LAMBDA { r.v[g] = V::set1(x); });
        return r;
    }
    // `width` doubles from p.
    static LTISIM_INLINE Lanes load(const double *p)
    {
        Lanes r;
        for_each<G>([&](auto g) LTISIM_INLINE_LAMBDA { r.v[g] = V::load(p + g * V::width); });
        return r;
    }
    LTISIM_INLINE void store(double *p) const
    {
        for_each<G>([&](auto g) LTISIM_INLINE_LAMBDA { v[g].store(p + g * V::width); });
    }
    // Lane l from from[l][at], and to to[l][at].
    static LTISIM_INLINE Lanes gather(const double *const *from, std::ptrdiff_t at)
    {
        Lanes r;
        for_each<G>([&](auto g) LTISIM_INLINE_LAMBDA { r.v[g] = V::gather(from + g * V::width, at); });
        return r;
    }
    LTISIM_INLINE void scatter(double *const *to, std::ptrdiff_t at) const
    {
        for_each<G>([&](auto g) LTISIM_INLINE_LAMBDA { v[g].scatter(to + g * V::width, at); });
    }
    friend LTISIM_INLINE Lanes operator+(const Lanes &a, const Lanes &b)
    {
        Lanes r;
        for_each<G>([&](auto g) LTISIM_INLINE_LAMBDA { r.v[g] = a.v[g] + b.v[g]; });
        return r;
    }
    friend LTISIM_INLINE Lanes operator*(const Lanes &a, const Lanes &b)
    {
        Lanes r;
        for_each<G>([&](auto g) LTISIM_INLINE_LAMBDA { r.v[g] = a.v[g] * b.v[g]; });
        return r;
    }
    friend LTISIM_INLINE Lanes operator/(const Lanes &a, const Lanes &b)
    {
        Lanes r;
        for_each<G>([&](auto g) LTISIM_INLINE_LAMBDA { r.v[g] = a.v[g] / b.v[g]; });
        return r;
    }
};

}  // namespace ltisim::simd::LTISIM_ISA
