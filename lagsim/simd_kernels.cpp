// SPDX-License-Identifier: BSD-3-Clause
// lagsim's kernels for one instruction set, and their table
// (lagsim/kernels.h): compiled once per set of cmake/simd_sets.cmake, with
// LTISIM_ISA defined first (cmake/simd.cmake). Each element goes
// through exactly the operations of the described routines in the same
// order (host-layout matrices, every product an ascending sum from +0.0):
//
//     tables     F_(k+1) = F_k Ad,  G_(k+1) = Ad G_k + Bd
//     propagate  y = F_k x + G_k u;  x_next = y + ((A y + B u) rem)
//     recurrence z = A1 z + B1 u;  X(:, i) = z;  z = A2 z + B2 u
//
// only how many elements advance together, and where the intermediates live,
// differ.
#include <bit>
#include <cfloat>
#include <cstdint>

#include "common/pace.h"
#include "common/simd/lanes.h"
#include "common/simd/small.h"
#include "lagsim/kernels.h"

namespace ltisim::lag::LTISIM_ISA {
namespace {

using namespace ltisim::simd::LTISIM_ISA;
using Pace = ltisim::Pace<LTISIM_ISA_ID(LTISIM_ISA)>;

// The largest state count of the register kernels: sixteen, within what the
// set holds (its Traits::register_states: sixteen or eight).
constexpr int small_states = 16;

bool zero_remainder(double rem)
{
    return std::bit_cast<std::uint64_t>(rem) == 0;  // +0.0 only
}

// ---- Tables ----------------------------------------------------------------

void build(const Steps &s, const Plant &p, const Tables &t, const Interrupt &stop)
{
    const int n = p.n, S = t.stride;
    const std::ptrdiff_t entry = static_cast<std::ptrdiff_t>(S) * n;
    // Padding rows are zero in every entry the propagation reads.
    const auto clear_padding = [&](double *F, double *G) {
        for (int c = 0; c < n; ++c)
            for (int r = n; r < S; ++r)
                F[c * S + r] = 0.0;
        for (int r = n; r < S; ++r)
            G[r] = 0.0;
    };
    int slot = 0;
    if (slot < s.distinct && s.counts[slot] == 0) {
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < S; ++r)
                t.F[c * S + r] = r == c ? 1.0 : 0.0;
        for (int r = 0; r < S; ++r)
            t.G[r] = 0.0;
        ++slot;
    }
    // The chain from F_1 = Ad, G_1 = Bd (read in place, columns n apart); an
    // entry whose count is kept is built in its own slot, the others in the
    // two chain buffers in turn.
    const double *F = p.Ad, *G = p.Bd;
    int Fstride = n;
    int spare = 0;
    Pace pace(stop);
    for (int k = 1; k <= s.kmax; ++k) {
        double *slotF = t.F + slot * entry;
        double *slotG = t.G + static_cast<std::ptrdiff_t>(slot) * S;
        const bool kept = slot < s.distinct && s.counts[slot] == k;
        if (kept && F != slotF) {  // F_1 and G_1 are copies of Ad and Bd
            for (int c = 0; c < n; ++c)
                for (int r = 0; r < n; ++r)
                    slotF[c * S + r] = F[c * Fstride + r];
            for (int r = 0; r < n; ++r)
                slotG[r] = G[r];
            clear_padding(slotF, slotG);
        }
        if (kept)
            ++slot;
        if (k == s.kmax)
            break;
        const bool keep_next = slot < s.distinct && s.counts[slot] == k + 1;
        double *nextF = keep_next ? t.F + slot * entry : t.chainF[spare];
        double *nextG = keep_next ? t.G + static_cast<std::ptrdiff_t>(slot) * S : t.chainG[spare];
        if (!keep_next)
            spare ^= 1;
        // Column c of F_(k+1) = F_k times column c of Ad: the sum over l
        // ascending of F_k(r, l) Ad(l, c).
        for (int c = 0; c < n; ++c) {
            product(n, F, Fstride, p.Ad + static_cast<std::ptrdiff_t>(c) * n, 1, n,
                    [&](std::ptrdiff_t q, auto acc) { acc.store(nextF + c * S + q); });
            pace.charge(static_cast<long long>(n) * n + 32);
        }
        // G_(k+1) = (Ad G_k) + Bd.
        product(n, p.Ad, n, G, 1, n, [&](std::ptrdiff_t q, auto acc) {
            using V = decltype(acc);
            (acc + V::load(p.Bd + q)).store(nextG + q);
        });
        clear_padding(nextF, nextG);
        F = nextF;
        G = nextG;
        Fstride = S;
    }
}

// ---- Propagation, the state in registers ------------------------------------

template <int N>
void propagate_small(const Steps &s, const Tables &t, const double *u, const double *x0,
                     const Trajectory &out, const PropagationWork &w, const Interrupt &stop)
{
    using K = Small<N>;
    using V = typename K::V;
    using State = typename K::State;
    constexpr int W = K::W, NV = K::NV, S = K::S;
    State x = K::load(x0);
    int next_pick = 0;
    const auto place_of = [&](int j) { return out.keep(j, next_pick, N); };
    if (double *first = place_of(0))
        for (int r = 0; r < N; ++r)
            first[r] = x0[r];
    const bool may_skip = w.skip_limit >= 0.0;
    Pace pace(stop);
    for (int i = 0; i < s.intervals; ++i) {
        pace.charge(2 * N * N + 32);
        const std::ptrdiff_t slot = s.entry(i);
        const double *F = t.F + slot * S * N;
        const double *G = t.G + slot * S;
        const V ui = V::set1(u[i]);
        const double rem = s.remainder(i);
        // y = F_k x + G_k u: k whole base steps. The products start from
        // their first term (Small::matvec_from_first): y and every state
        // after it are then those of the sums from +0.0 but that a zero may
        // be -0 where those give +0 (they never give -0); adds, multiplies
        // and the skip test below carry that difference on as a zero's sign
        // alone, and each kept state goes out plus +0.0, which removes it.
        State y = K::matvec_from_first(F, x);
        for_each<NV>([&](auto j) { y.v[j] = y.v[j] + V::load(G + W * j) * ui; });
        // y += (A y + B u) rem: the Euler step over the remainder, left out
        // where it provably changes nothing.
        if (!(may_skip && zero_remainder(rem) && K::within(y, w.skip_limit))) {
            const State ay = K::matvec_from_first(w.A, y);
            const V r = V::set1(rem);
            for_each<NV>(
                [&](auto j) { y.v[j] = y.v[j] + ((ay.v[j] + V::load(w.B + W * j) * ui) * r); });
        }
        x = y;
        if (double *to = place_of(i + 1))
            K::store_plus_zero(to, x);
    }
}

// ---- Propagation, any number of states -------------------------------------

void propagate_general(const Steps &s, const Plant &p, const Tables &t, const double *u,
                       const double *x0, const Trajectory &out, const PropagationWork &w,
                       const Interrupt &stop)
{
    const int n = p.n, S = t.stride;
    int next_pick = 0;
    // Where point j goes: a column of X, or a rolling vector.
    const auto place_of = [&](int j) -> double * {
        double *kept = out.keep(j, next_pick, n);
        return kept != nullptr ? kept : w.roll[j & 1];
    };
    const double *x = x0;
    if (out.pick == nullptr || (out.picks > 0 && out.pick[0] == 0)) {
        double *first = place_of(0);
        for (int r = 0; r < n; ++r)
            first[r] = x0[r];
        x = first;
    }
    const bool may_skip = w.skip_limit >= 0.0;
    Pace pace(stop);
    for (int i = 0; i < s.intervals; ++i) {
        pace.charge(2LL * n * n + 32);
        const std::ptrdiff_t slot = s.entry(i);
        const double *F = t.F + slot * S * n;
        const double *G = t.G + slot * S;
        const double ui = u[i];
        const double rem = s.remainder(i);
        double *next = place_of(i + 1);
        // y = F_k x + G_k u.
        product(n, F, S, x, 1, n, [&](std::ptrdiff_t q, auto acc) {
            using V = decltype(acc);
            (acc + V::load(G + q) * V::set1(ui)).store(w.y + q);
        });
        bool skip = may_skip && zero_remainder(rem);
        for (int r = 0; r < n && skip; ++r)
            skip = w.y[r] <= w.skip_limit && w.y[r] >= -w.skip_limit;
        if (skip) {
            for (int r = 0; r < n; ++r)
                next[r] = w.y[r];
        } else {
            // x_next = y + (A y + B u) rem.
            product(n, p.A, n, w.y, 1, n, [&](std::ptrdiff_t q, auto acc) {
                using V = decltype(acc);
                (V::load(w.y + q) + ((acc + V::load(p.B + q) * V::set1(ui)) * V::set1(rem)))
                    .store(next + q);
            });
        }
        x = next;
    }
}

// ---- The recurrence ---------------------------------------------------------

template <int N>
void recurrence_small(const double *u, int count, const double *x0, double *X,
                      const RecurrenceWork &w, const Interrupt &stop)
{
    using K = Small<N>;
    using V = typename K::V;
    using State = typename K::State;
    constexpr int W = K::W, NV = K::NV;
    State z = K::load(x0);
    Pace pace(stop);
    for (int i = 0; i < count; ++i) {
        pace.charge(2 * N * N + 32);
        const V ui = V::set1(u[i]);
        // From the first term, as in propagate_small: only a zero's sign can
        // differ, and the stores remove it.
        State a = K::matvec_from_first(w.A1, z);
        for_each<NV>([&](auto j) { z.v[j] = a.v[j] + V::load(w.B1 + W * j) * ui; });
        K::store_plus_zero(X + static_cast<std::ptrdiff_t>(i) * N, z);
        a = K::matvec_from_first(w.A2, z);
        for_each<NV>([&](auto j) { z.v[j] = a.v[j] + V::load(w.B2 + W * j) * ui; });
    }
}

void recurrence_general(const Recurrence &r, const double *u, int count, const double *x0,
                        double *X, const RecurrenceWork &w, const Interrupt &stop)
{
    const int n = r.n;
    const double *z = x0;
    Pace pace(stop);
    for (int i = 0; i < count; ++i) {
        pace.charge(2LL * n * n + 32);
        double *column = X + static_cast<std::ptrdiff_t>(i) * n;
        const double ui = u[i];
        product(n, r.A1, n, z, 1, n, [&](std::ptrdiff_t q, auto acc) {
            using V = decltype(acc);
            (acc + V::load(r.B1 + q) * V::set1(ui)).store(column + q);
        });
        product(n, r.A2, n, column, 1, n, [&](std::ptrdiff_t q, auto acc) {
            using V = decltype(acc);
            (acc + V::load(r.B2 + q) * V::set1(ui)).store(w.z + q);
        });
        z = w.z;
    }
}

void propagate(const Steps &s, const Plant &p, const Tables &t, const double *u, const double *x0,
               const Trajectory &out, const PropagationWork &w, const Interrupt &stop)
{
    if (!with_register_states<small_states>(
            p.n, [&](auto N) { propagate_small<N>(s, t, u, x0, out, w, stop); }))
        propagate_general(s, p, t, u, x0, out, w, stop);
}

void recurrence(const Recurrence &r, const double *u, int N, const double *x0, double *X,
                const RecurrenceWork &w, const Interrupt &stop)
{
    if (!with_register_states<small_states>(
            r.n, [&](auto n) { recurrence_small<n>(u, N, x0, X, w, stop); }))
        recurrence_general(r, u, N, x0, X, w, stop);
}

// ---- Ensembles: trajectories in lanes ---------------------------------------
//
// propagate_small's operations on Lanes (common/simd/lanes.h): each lane goes
// through exactly them for its own page, with the same operands on the same
// side of each. The Euler step over a remainder of +0.0 is left out only
// where every lane may leave it out; a lane that takes it where its own
// propagation leaves it out, or leaves it out where that takes it (both
// only where it provably changes nothing), differs by no more than the sign
// of a zero, which the store removes, as there.

static_assert(
    [] {
        for (const int lanes : lane_widths(Traits::lagsim_chains))
            if (lanes > Kernels::max_lanes)
                return false;
        return true;
    }(),
    "a lane group wider than LanePages takes (Kernels::max_lanes)");

template <int N, int G>
struct LaneKernel : LaneBlock<N, G> {
    using Block = LaneBlock<N, G>;
    using Block::at, Block::product, Block::W;
    using typename Block::T, typename Block::State;

    static void propagate(const Steps &s, const LaneRun &g, const Interrupt &stop)
    {
        using Moves = Runs<T, LaneVector>;
        // Columns collected before they go out, lane by lane (a multiple of
        // every vector's width).
        constexpr int B = 4;
        alignas(64) double kept[B * N * W], kept_held[B * W], inputs[B * W];
        int buffered = 0, first_buffered = 0;
        const auto flush = [&]() LTISIM_INLINE_LAMBDA {
            Moves::store(g.X, static_cast<std::ptrdiff_t>(first_buffered) * N, kept, buffered * N);
            if (g.U != nullptr)
                Moves::store(g.U, first_buffered, kept_held, buffered);
            first_buffered += buffered;
            buffered = 0;
        };
        // The input held from point j on, in every lane: without a delay a
        // page's own inputs are read B at a time.
        const bool runs = g.source == nullptr && !g.shared_u;
        const auto held = [&](int j) LTISIM_INLINE_LAMBDA {
            const std::ptrdiff_t e = g.source != nullptr ? g.source[j] : j;
            return g.shared_u ? T::set1(g.u[0][e]) : T::gather(g.u, e);
        };
        int next_pick = 0;
        // Point j's state goes to its column (Trajectory::keep): the
        // columns are consecutive from 0.
        const auto keep = [&](int j, const State &x) LTISIM_INLINE_LAMBDA {
            if (g.pick != nullptr) {
                if (!(next_pick < g.picks && g.pick[next_pick] == j))
                    return;
                ++next_pick;
            }
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA {
                x[r].store(kept + (buffered * N + r) * W);
            });
            if (g.U != nullptr)
                held(j).store(kept_held + buffered * W);
            if (++buffered == B)
                flush();
        };
        State x;
        for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { x[r] = at(g.x0, r); });
        keep(0, x);
        const bool may_skip = g.skip_y != nullptr;
        const T limit = may_skip ? T::load(g.skip_y) : T::zero();
        const T bmax = may_skip ? T::load(g.skip_B) : T::zero();
        const int points = s.intervals + 1;
        Pace pace(stop);
        for (int i = 0; i < s.intervals; ++i) {
            pace.charge((2 * N * N + 32) * W);
            const std::ptrdiff_t slot = s.entry(i);
            const double *F = g.F + slot * N * N * W;
            const double *Gk = g.G + slot * N * W;
            if (runs && i % B == 0)
                Moves::load(inputs, g.u, i, points - i < B ? points - i : B);
            const T ui = runs ? T::load(inputs + (i % B) * W) : held(i);
            const double rem = s.remainder(i);
            // y = F_k x + G_k u.
            State y;
            product(y, F, x);
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { y[r] = y[r] + at(Gk, r) * ui; });
            // The step is left out where it provably changes nothing: then
            // A y + B u is finite, which its own propagation's test (with
            // the largest |u| of the whole grid) also proves where it leaves
            // it out; and taking it anyway changes no more than a zero's sign.
            bool skip = may_skip && zero_remainder(rem) && T::within(ui * bmax, SkipBound::bound);
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { skip = skip && T::within(y[r], limit); });
            if (!skip) {
                // y += (A y + B u) rem.
                State ay;
                product(ay, g.A, y);
                const T step = T::set1(rem);
                for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA {
                    y[r] = y[r] + ((ay[r] + at(g.B, r) * ui) * step);
                });
            }
            // Kept plus +0.0, as propagate_small's.
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { x[r] = y[r]; });
            State out;
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { out[r] = y[r] + T::zero(); });
            keep(i + 1, out);
        }
        flush();
    }
};

void propagate_lanes(const Steps &s, int n, const LaneRun &r, const Interrupt &stop)
{
    with_lane_group<Traits::lagsim_chains>(
        n, [&](auto N, auto G) { LaneKernel<N, G>::propagate(s, r, stop); });
}

// ---- The sample times -------------------------------------------------------

bool in_order(const double *t, int begin, int end)
{
    using V = VW;
    if (begin >= end)
        return true;
    bool ok = true;
    if (begin == 0) {
        ok = t[0] >= -DBL_MAX && t[0] <= DBL_MAX;
        begin = 1;
    }
    // Each lane: t[i] >= t[i - 1] and DBL_MAX >= t[i], a NaN failing both.
    const V top = V::set1(DBL_MAX);
    int i = begin;
    for (; i + V::width <= end; i += V::width) {
        const V now = V::load(t + i);
        const bool rising = V::all_at_least(now, V::load(t + i - 1));
        const bool finite = V::all_at_least(top, now);
        ok &= rising & finite;
    }
    for (; i < end; ++i)
        ok &= (t[i] >= t[i - 1]) & (t[i] <= DBL_MAX);
    return ok;
}

}  // namespace

const Kernels kernels = {
    isa,
    registers_up_to(small_states),
    build,
    propagate,
    recurrence,
    in_order,
    lane_widths(Traits::lagsim_chains),
    propagate_lanes,
};

}  // namespace ltisim::lag::LTISIM_ISA
