// SPDX-License-Identifier: BSD-3-Clause
// A state of N doubles (N up to sixteen) held in registers, and the product of
// a padded N-column matrix with it: the register kernels of both modules.
// Include after defining LTISIM_ISA (common/simd/vec.h).
//
// Matrices for these kernels have their columns padded with zeros to S rows,
// a multiple of four that every vector width divides; the lanes past N
// carry whatever the padding yields and are never broadcast, so they reach no
// result.
#pragma once

#include <cstddef>

#include "common/padded.h"
#include "common/simd/product.h"

namespace ltisim::simd::LTISIM_ISA {

// The vector of the register kernel of N states: single doubles for one or
// two states (nothing to broadcast, each row its own chain), the widest
// vector with cheap lane broadcasts beyond.
template <int N>
struct SmallVector {
    using type = V1;
};
template <int N>
requires(N > 2) struct SmallVector<N> {
    using type = VS;
};

// The largest state count whose kernel keeps its state in registers (the
// set's Traits).
constexpr int register_states = Traits::register_states;
static_assert(4 % VS::width == 0, "the register kernels' vector must divide the padded rows");

// A module's own bound on its register kernels' states, within the set's.
constexpr int registers_up_to(int states)
{
    return states < register_states ? states : register_states;
}

// Calls f(Index<n>{}) when 1 <= n <= min(Max, register_states) and returns
// true; false otherwise.
template <int Max, int N = 1, typename F>
LTISIM_INLINE bool with_register_states(int n, F &&f)
{
    if constexpr (N > Max || N > register_states) {
        return false;
    } else {
        if (n == N) {
            f(Index<N>{});
            return true;
        }
        return with_register_states<Max, N + 1>(n, f);
    }
}

template <int N>
struct Small {
    using V = typename SmallVector<N>::type;
    static constexpr int W = V::width;
    static constexpr int NV = (N + W - 1) / W;
    static constexpr int S = ltisim::padded_rows(N);
    struct State {
        V v[NV];
    };

    static LTISIM_INLINE State zero()
    {
        State s;
        for_each<NV>([&](auto j) { s.v[j] = V::zero(); });
        return s;
    }

    // The N values at p, zeros beyond.
    static LTISIM_INLINE State load(const double *p)
    {
        double padded[S] = {};
        for (int r = 0; r < N; ++r)
            padded[r] = p[r];
        State s;
        for_each<NV>([&](auto j) { s.v[j] = V::load(padded + W * j); });
        return s;
    }

    // Exactly N values to p.
    static LTISIM_INLINE void store(double *p, const State &s)
    {
        double padded[S];
        for_each<NV>([&](auto j) { s.v[j].store(padded + W * j); });
        for (int r = 0; r < N; ++r)
            p[r] = padded[r];
    }

    // Lane l of x in every lane.
    template <int l>
    static LTISIM_INLINE V lane(const State &x)
    {
        return V::template lane_broadcast<l % W>(x.v[l / W]);
    }

    // M (S x N, column l at l * S) times x, every lane of x broadcast in
    // turn: each row a sum in ascending l started from its first term rather
    // than from +0.0 as the described products are. That is one add shorter
    // on the chain from x to the result, and the same value but for the sign
    // of a zero row, which may be -0 where the sum from +0.0 is +0 (a sum
    // from +0.0 is never -0, and the start changes nothing else: +0.0 + p is
    // p for every p but -0, NaN payloads included). A kernel uses it only
    // where no later operation tells the two zeros apart, or where what it
    // keeps passes through store_plus_zero.
    static LTISIM_INLINE State matvec_from_first(const double *M, const State &x)
    {
        State acc;
        for_each<N>([&](auto l) {
            const V b = lane<l>(x);
            for_each<NV>([&](auto j) {
                const V term = V::load(M + l * S + W * j) * b;
                if constexpr (l == 0)
                    acc.v[j] = term;
                else
                    acc.v[j] = acc.v[j] + term;
            });
        });
        return acc;
    }

    // Exactly N values to p, each plus +0.0: a -0 goes out as +0, every other
    // value (NaN payloads included) as it is.
    static LTISIM_INLINE void store_plus_zero(double *p, const State &s)
    {
        State z;
        for_each<NV>([&](auto j) { z.v[j] = s.v[j] + V::zero(); });
        store(p, z);
    }

    // Every lane's magnitude at most limit (none NaN).
    static LTISIM_INLINE bool within(const State &x, double limit)
    {
        bool ok = true;
        for_each<NV>([&](auto j) { ok = ok & V::within(x.v[j], limit); });
        return ok;
    }
};

}  // namespace ltisim::simd::LTISIM_ISA
