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
//
// Below them, what both modules' lane kernels share: the lane vector and
// state counts of the set, LaneBlock (a state of lanes and the products of
// interleaved matrices with it), the widths of the lane groups and the
// dispatch on the state count.
#pragma once

#include <array>

#include "common/simd/product.h"
#include "common/simd/small.h"

namespace ltisim::simd::LTISIM_ISA {

template <typename V, int G>
struct Lanes {
    static constexpr int width = V::width * G;
    V v[G];

    static LTISIM_INLINE Lanes zero()
    {
        Lanes r;
        for (int g = 0; g < G; ++g)
            r.v[g] = V::zero();
        return r;
    }
    static LTISIM_INLINE Lanes set1(double x)
    {
        Lanes r;
        for (int g = 0; g < G; ++g)
            r.v[g] = V::set1(x);
        return r;
    }
    // `width` doubles from p.
    static LTISIM_INLINE Lanes load(const double *p)
    {
        Lanes r;
        for (int g = 0; g < G; ++g)
            r.v[g] = V::load(p + g * V::width);
        return r;
    }
    LTISIM_INLINE void store(double *p) const
    {
        for (int g = 0; g < G; ++g)
            v[g].store(p + g * V::width);
    }
    // Lane l from from[l][at], and to to[l][at].
    static LTISIM_INLINE Lanes gather(const double *const *from, std::ptrdiff_t at)
    {
        Lanes r;
        for (int g = 0; g < G; ++g)
            r.v[g] = V::gather(from + g * V::width, at);
        return r;
    }
    LTISIM_INLINE void scatter(double *const *to, std::ptrdiff_t at) const
    {
        for (int g = 0; g < G; ++g)
            v[g].scatter(to + g * V::width, at);
    }
    friend LTISIM_INLINE Lanes operator+(const Lanes &a, const Lanes &b)
    {
        Lanes r;
        for (int g = 0; g < G; ++g)
            r.v[g] = a.v[g] + b.v[g];
        return r;
    }
    friend LTISIM_INLINE Lanes operator*(const Lanes &a, const Lanes &b)
    {
        Lanes r;
        for (int g = 0; g < G; ++g)
            r.v[g] = a.v[g] * b.v[g];
        return r;
    }
    // |a| <= limit in every lane (false for a NaN lane).
    static LTISIM_INLINE bool within(const Lanes &a, double limit)
    {
        bool ok = true;
        for (int g = 0; g < G; ++g)
            ok = ok & V::within(a.v[g], limit);
        return ok;
    }
    // |a| <= limit lane by lane in every lane (false for a NaN lane).
    static LTISIM_INLINE bool within(const Lanes &a, const Lanes &limit)
    {
        bool ok = true;
        for (int g = 0; g < G; ++g)
            ok = ok & V::within(a.v[g], limit.v[g]);
        return ok;
    }
    friend LTISIM_INLINE Lanes operator/(const Lanes &a, const Lanes &b)
    {
        Lanes r;
        for (int g = 0; g < G; ++g)
            r.v[g] = a.v[g] / b.v[g];
        return r;
    }
};

// Lanes' runs of consecutive elements, moved between each lane's own array
// and a buffer that holds them interleaved (element m of lane l at
// buf[m * width + l]): tiles of V::width elements of V::width lanes
// transposed in registers, one vector load or store per lane and tile where
// a scatter or gather would move single doubles. Moves copy bits: no
// arithmetic touches them.
template <typename T, typename V>
struct Runs {
    static constexpr int W = T::width, VW = V::width;

    // Lane l's elements to[l][at .. at + count), from buf.
    static LTISIM_INLINE void store(double *const *to, std::ptrdiff_t at, const double *buf,
                                    std::ptrdiff_t count)
    {
        std::ptrdiff_t m = 0;
        for (; m + VW <= count; m += VW)
            for (int g = 0; g < W; g += VW) {
                V tile[VW];
                for_each<VW>([&](auto j) LTISIM_INLINE_LAMBDA {
                    tile[j] = V::load(buf + (m + j) * W + g);
                });
                V::transpose(tile);
                for_each<VW>([&](auto j) LTISIM_INLINE_LAMBDA { tile[j].store(to[g + j] + at + m); });
            }
        // Fewer than VW left.
        for (int k = 0; k < VW && m + k < count; ++k)
            for (int l = 0; l < W; ++l)
                to[l][at + m + k] = buf[(m + k) * W + l];
    }

    // buf from lane l's elements from[l][at .. at + count).
    static LTISIM_INLINE void load(double *buf, const double *const *from, std::ptrdiff_t at,
                                   std::ptrdiff_t count)
    {
        std::ptrdiff_t m = 0;
        for (; m + VW <= count; m += VW)
            for (int g = 0; g < W; g += VW) {
                V tile[VW];
                for_each<VW>([&](auto j) LTISIM_INLINE_LAMBDA {
                    tile[j] = V::load(from[g + j] + at + m);
                });
                V::transpose(tile);
                for_each<VW>([&](auto j) LTISIM_INLINE_LAMBDA { tile[j].store(buf + (m + j) * W + g); });
            }
        for (int k = 0; k < VW && m + k < count; ++k)
            for (int l = 0; l < W; ++l)
                buf[(m + k) * W + l] = from[l][at + m + k];
    }
};

// ---- What the lane kernels share ------------------------------------------

// The lane kernels' vector (the set's Traits).
using LaneVector = Traits::Lane;

// The largest n with a lane kernel: eight, or what LTISIM_LANE_STATES says
// (the sanitizer builds take four: their compile time grows fast with the
// longer kernels, and the shorter ones run every part of the code).
#if defined(LTISIM_LANE_STATES)
constexpr int lane_states = LTISIM_LANE_STATES;
#else
constexpr int lane_states = 8;
#endif

// Per state count 0 to 8: a set's chains (Traits) and the lanes of a group.
using PerStates = std::array<int, 9>;

// Products of up to this many columns are unrolled whole; longer ones run
// their columns in a loop, which keeps the kernels' code (and what it costs
// to compile, above all with the sanitizers) from growing as n squared.
constexpr int unrolled_columns = 4;

// A state of N elements of a group of G lane vectors, and its products.
template <int N, int G>
struct LaneBlock {
    using T = Lanes<LaneVector, G>;
    static constexpr int W = T::width;
    using State = T[N];

    // Element e of an interleaved operand.
    static LTISIM_INLINE T at(const double *base, std::ptrdiff_t e)
    {
        return T::load(base + e * W);
    }

    // M (interleaved, n x n) times v: each row from its first term, l
    // ascending (Small::matvec_from_first).
    static LTISIM_INLINE void product(State &out, const double *M, const State &v)
    {
        for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { out[r] = at(M, r) * v[0]; });
        if constexpr (N <= unrolled_columns) {
            for_each<N>([&](auto l) LTISIM_INLINE_LAMBDA {
                if constexpr (l > 0)
                    for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA {
                        out[r] = out[r] + at(M, r + l * N) * v[l];
                    });
            });
        } else {
            // Columns in a loop: the same sums in the same order, in a
            // body a column long rather than n columns long.
            for (int l = 1; l < N; ++l)
                for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA {
                    out[r] = out[r] + at(M, r + l * N) * v[l];
                });
        }
    }
};

// The lanes of a group of n states on these chains: 0 where the set has no
// lane kernel for n (none at all without Traits::lanes).
constexpr PerStates lane_widths(const PerStates &chains)
{
    PerStates lanes{};
    for (int n = 1; n <= lane_states && n < static_cast<int>(lanes.size()); ++n)
        lanes[n] = Traits::lanes ? chains[n] * LaneVector::width : 0;
    return lanes;
}

// Calls f(Index<n>{}, Index<chains[n]>{}) when the set has a lane kernel
// for n (1 <= n <= lane_states); nothing otherwise. (A set without lane
// kernels compiles none.)
template <const PerStates &chains, typename F>
LTISIM_INLINE void with_lane_group(int n, F &&f)
{
    if constexpr (Traits::lanes)
        with_register_states<lane_states>(n, [&](auto N) { f(N, Index<chains[N]>{}); });
}

}  // namespace ltisim::simd::LTISIM_ISA
