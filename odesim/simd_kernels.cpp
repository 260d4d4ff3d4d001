// SPDX-License-Identifier: BSD-3-Clause
// odesim's kernels for one instruction set, and their table
// (odesim/kernels.h): compiled once per set of cmake/simd_sets.cmake, with
// LTISIM_ISA defined first (cmake/simd.cmake). Each element goes
// through exactly the operations of rksweep in the same order; only how many
// elements advance together, and where the intermediates live, differ:
//
//     k1 = (B u0 + A xi) dt
//     k2 = (((A k1) / 2 + A xi) + B umid) dt      (/ 2 taken as * 0.5: exact)
//     k3 = (((A k2) / 2 + A xi) + B umid) dt
//     k4 = ((A k3 + A xi) + B u1) dt
//     x  = xi + ((((k1 + 2 k2) + 2 k3) + k4) / 6)
//     y_i = D u_i + C x_i
//
// When the states are kept, x_i goes to row i of the L x n states beside
// y_i: the very values C x_i was formed from. Whether they are kept is
// tested once per sample, never inside a stage.
//
// zoh forms B u once per sample (u0 = umid = u1); foh forms B umid and B u1,
// and B u1 is the next sample's B u0 (the same sum of the same values).
//
// The stages' arithmetic is written once (Stages), for the three kernels:
// in registers (up to eight states), through memory (any number) and in
// lanes (ensembles).
#include "common/pace.h"
#include "common/simd/lanes.h"
#include "common/simd/small.h"
#include "odesim/kernels.h"

namespace ltisim::ode::LTISIM_ISA {
namespace {

using namespace ltisim::simd::LTISIM_ISA;
using Pace = ltisim::Pace<LTISIM_ISA_ID(LTISIM_ISA)>;

// The largest state count of the register kernels. (Beyond eight, the five
// states a stage keeps live no longer fit the registers.)
constexpr int small_states = 8;

// The arithmetic of the stages on one vector V of elements: a vector of the
// register kernel's state, of the memory kernel's products, or a group of
// lanes. Every element goes through exactly these operations in this
// order, whichever V carries it. (Made once where a kernel's loop starts:
// its constants stay in registers.)
template <typename V>
struct Stages {
    const V half = V::set1(0.5), two = V::set1(2.0), six = V::set1(6.0);

    // k1 = (B u0 + A xi) dt.
    LTISIM_INLINE V first(V bu0, V ax, V dt) const { return (bu0 + ax) * dt; }
    // k2 and k3 = (((A k) / 2 + A xi) + B umid) dt, / 2 as * 0.5.
    LTISIM_INLINE V middle(V ak, V ax, V bum, V dt) const { return ((ak * half + ax) + bum) * dt; }
    // k4 = ((A k3 + A xi) + B u1) dt.
    LTISIM_INLINE V last(V ak, V ax, V bu1, V dt) const { return ((ak + ax) + bu1) * dt; }
    // The running sum k1, then + 2 k2, then + 2 k3.
    LTISIM_INLINE V twice(V sum, V k) const { return sum + k * two; }
    // x = xi + ((sum + k4) / 6).
    LTISIM_INLINE V state(V xi, V sum, V k4) const { return xi + ((sum + k4) / six); }
};

// ---- Up to eight states, in registers ---------------------------------------

// The register kernel of N states, with the products by B (inputs) and the
// output row.
template <int N>
struct Kernel : Small<N> {
    using typename Small<N>::V;
    using typename Small<N>::State;
    using Small<N>::W;
    using Small<N>::NV;
    using Small<N>::S;
    using Small<N>::zero;

    // B (S x m) times the m inputs u[0], u[step], ...
    static LTISIM_INLINE State input(const double *B, const double *u, std::ptrdiff_t step, int m)
    {
        State acc = zero();
        for (int c = 0; c < m; ++c) {
            const V b = V::set1(u[c * step]);
            const double *column = B + c * S;
            for_each<NV>([&](auto j) { acc.v[j] = acc.v[j] + V::load(column + W * j) * b; });
        }
        return acc;
    }

    // Row y[0], y[L], ... (p values) of the output: D u + C x, with C and D
    // padded to padded_rows(p) rows and u[0], u[L], ... the m inputs of the
    // row.
    static LTISIM_INLINE void output(double *y, std::ptrdiff_t L, int p, const double *C,
                                     const double *D, const State &x, const double *u, int m)
    {
        const int pp = (p + 3) / 4 * 4;
        for (int j = 0; j < p; j += W) {
            V cx = V::zero();
            for_each<N>(
                [&](auto l) { cx = cx + V::load(C + l * pp + j) * Small<N>::template lane<l>(x); });
            V du = V::zero();
            for (int c = 0; c < m; ++c)
                du = du + V::load(D + static_cast<std::ptrdiff_t>(c) * pp + j) * V::set1(u[c * L]);
            double row[W];
            (du + cx).store(row);
            for (int e = 0; e < W && j + e < p; ++e)
                y[(j + e) * L] = row[e];
        }
    }

    // Row row[0], row[L], ... (N values) of the states: the lanes of x.
    static LTISIM_INLINE void state_row(double *row, std::ptrdiff_t L, const State &x)
    {
        double lanes[S];
        for_each<NV>([&](auto j) { x.v[j].store(lanes + W * j); });
        for (int r = 0; r < N; ++r)
            row[r * L] = lanes[r];
    }
};

template <int N, bool foh>
void sweep_small(const System &s, const Samples &in, const double *x0, double *y, double *states,
                 const FastWork &w, const Interrupt &stop)
{
    using K = Kernel<N>;
    using V = typename K::V;
    using State = typename K::State;
    const int m = s.m, p = s.p, L = in.L;
    const double *u = in.u, *t = in.t;
    if (L <= 0)
        return;
    // An empty u or y (m or p zero) may have no storage at all: it is
    // neither read nor offset.
    const auto u_at = [&](int i) { return m > 0 ? u + i : u; };
    const auto y_at = [&](int i) { return p > 0 ? y + i : y; };
    State x = K::load(x0);

    const Stages<V> st;
    State bu0 = K::input(w.B, u, L, m);
    Pace pace(stop);
    const long long work = 4LL * N * N + 3LL * N * m + 2LL * p * (N + m) + 32;
    for (int i = 0; i + 1 < L; ++i) {
        pace.charge(work);
        const double *ui = u_at(i);
        const V dt = V::set1(t[i + 1] - t[i]);
        State bum, bu1;
        if constexpr (foh) {
            for (int c = 0; c < m; ++c)
                w.um[c] = (ui[static_cast<std::ptrdiff_t>(c) * L] +
                           ui[static_cast<std::ptrdiff_t>(c) * L + 1]) *
                          0.5;
            bu1 = K::input(w.B, u_at(i + 1), L, m);
            bum = K::input(w.B, w.um, 1, m);
        } else {
            if (i > 0)
                bu0 = K::input(w.B, ui, L, m);
            bum = bu0;
            bu1 = bu0;
        }
        K::output(y_at(i), L, p, w.C, w.D, x, ui, m);
        if (states != nullptr)
            K::state_row(states + i, L, x);

        // The partial sums (k1 + 2 k2) and then + 2 k3 are formed as soon as
        // their terms are known: the same order, fewer live registers.
        // The four products start from their first term
        // (Small::matvec_from_first), a zero of theirs may then be -0 where
        // the sum from +0.0 is +0; but each is next added to a value that is
        // never -0 (B u, a sum from +0.0) or to A xi and then to such a
        // value, and (-0) + v = (+0) + v for every such v: k1 .. k4 and x
        // come out bit for bit the same.
        const State xi = x;
        const State ax = K::matvec_from_first(w.A, xi);
        State k, sum;
        for_each<K::NV>([&](auto j) {
            k.v[j] = st.first(bu0.v[j], ax.v[j], dt);
            sum.v[j] = k.v[j];
        });
        State a = K::matvec_from_first(w.A, k);
        for_each<K::NV>([&](auto j) {
            k.v[j] = st.middle(a.v[j], ax.v[j], bum.v[j], dt);
            sum.v[j] = st.twice(sum.v[j], k.v[j]);
        });
        a = K::matvec_from_first(w.A, k);
        for_each<K::NV>([&](auto j) {
            k.v[j] = st.middle(a.v[j], ax.v[j], bum.v[j], dt);
            sum.v[j] = st.twice(sum.v[j], k.v[j]);
        });
        a = K::matvec_from_first(w.A, k);
        for_each<K::NV>([&](auto j) {
            x.v[j] = st.state(xi.v[j], sum.v[j], st.last(a.v[j], ax.v[j], bu1.v[j], dt));
        });
        if constexpr (foh)
            bu0 = bu1;
    }
    K::output(y_at(L - 1), L, p, w.C, w.D, x, u_at(L - 1), m);
    if (states != nullptr)
        K::state_row(states + (L - 1), L, x);
}

// ---- Any number of states, through memory ----------------------------------

// Stores the lanes of v to y[0], y[L], ...
template <typename V>
LTISIM_INLINE void scatter(double *y, std::ptrdiff_t L, V v)
{
    double lanes[V::width];
    v.store(lanes);
    for (int j = 0; j < V::width; ++j)
        y[j * L] = lanes[j];
}

void sweep_general(const System &s, const Samples &in, const double *x0, int method, double *y,
                   double *states, const FastWork &w, const Interrupt &stop)
{
    const int n = s.n, m = s.m, p = s.p, L = in.L;
    const double *A = s.A, *B = s.B, *C = s.C, *D = s.D, *u = in.u, *t = in.t;
    double *xi = w.xa, *xn = w.xb;
    for (int r = 0; r < n; ++r)
        xi[r] = x0[r];
    if (L <= 0)
        return;
    const auto u_at = [&](int i) { return m > 0 ? u + i : u; };  // as in sweep_small
    const auto y_at = [&](int i) { return p > 0 ? y + i : y; };
    // out <- B times the m inputs coef[0], coef[step], ...
    const auto input = [&](double *out, const double *coef, std::ptrdiff_t step) {
        product(n, B, n, coef, step, m, [&](std::ptrdiff_t q, auto acc) { acc.store(out + q); });
    };
    // Row y[0], y[L], ... of the output: D u + C x.
    const auto output = [&](double *row, const double *x, const double *ui) {
        product(p, D, p, ui, L, m, [&](std::ptrdiff_t q, auto acc) { acc.store(w.Du + q); });
        product(p, C, p, x, 1, n, [&](std::ptrdiff_t q, auto acc) {
            using V = decltype(acc);
            scatter(row + q * L, L, V::load(w.Du + q) + acc);
        });
    };
    // Row i of the states, when they are kept: x to states[i], states[i + L],
    // ... (with no states, nothing is offset).
    const auto keep = [&](int i, const double *x) {
        if (states != nullptr)
            for (int r = 0; r < n; ++r)
                states[i + static_cast<std::ptrdiff_t>(r) * L] = x[r];
    };

    const bool foh = method != 0;
    double *bu0 = w.Bu0, *bu1 = w.Bu1;
    input(bu0, u, L);
    Pace pace(stop);
    const long long work = 4LL * n * n + 3LL * n * m + 2LL * p * (n + m) + 32;
    for (int i = 0; i + 1 < L; ++i) {
        pace.charge(work);
        const double *ui = u_at(i);
        const double dt = t[i + 1] - t[i];
        const double *bum = bu0;
        if (foh) {
            for (int c = 0; c < m; ++c)
                w.um[c] = (ui[static_cast<std::ptrdiff_t>(c) * L] +
                           ui[static_cast<std::ptrdiff_t>(c) * L + 1]) *
                          0.5;
            input(bu1, u_at(i + 1), L);
            input(w.Bum, w.um, 1);
            bum = w.Bum;
        } else {
            if (i > 0)
                input(bu0, ui, L);
            bu1 = bu0;
        }
        output(y_at(i), xi, ui);
        keep(i, xi);

        // Ax = A xi and k1.
        product(n, A, n, xi, 1, n, [&](std::ptrdiff_t q, auto acc) {
            using V = decltype(acc);
            acc.store(w.Ax + q);
            const Stages<V> st;
            st.first(V::load(bu0 + q), acc, V::set1(dt)).store(w.k1 + q);
        });
        // k2 and k3.
        const auto middle = [&](const double *k, double *next) {
            product(n, A, n, k, 1, n, [&](std::ptrdiff_t q, auto acc) {
                using V = decltype(acc);
                const Stages<V> st;
                st.middle(acc, V::load(w.Ax + q), V::load(bum + q), V::set1(dt)).store(next + q);
            });
        };
        middle(w.k1, w.k2);
        middle(w.k2, w.k3);
        // k4, and the new state.
        product(n, A, n, w.k3, 1, n, [&](std::ptrdiff_t q, auto acc) {
            using V = decltype(acc);
            const Stages<V> st;
            const V k4 = st.last(acc, V::load(w.Ax + q), V::load(bu1 + q), V::set1(dt));
            const V sum =
                st.twice(st.twice(V::load(w.k1 + q), V::load(w.k2 + q)), V::load(w.k3 + q));
            st.state(V::load(xi + q), sum, k4).store(xn + q);
        });
        double *const done = xi;
        xi = xn;
        xn = done;
        if (foh) {
            double *const used = bu0;
            bu0 = bu1;
            bu1 = used;
        }
    }
    output(y_at(L - 1), xi, u_at(L - 1));
    keep(L - 1, xi);
    // The last state where the sweep began (rksweep's work.x).
    if (xi != w.xa)
        for (int r = 0; r < n; ++r)
            w.xa[r] = xi[r];
}

template <bool foh>
void sweep_method(const System &s, const Samples &in, const double *x0, double *y, double *states,
                  const FastWork &w, const Interrupt &stop)
{
    if (!with_register_states<small_states>(
            s.n, [&](auto N) { sweep_small<N, foh>(s, in, x0, y, states, w, stop); }))
        sweep_general(s, in, x0, foh ? 1 : 0, y, states, w, stop);
}

void sweep(const System &s, const Samples &in, const double *x0, int method, double *y,
           double *states, const FastWork &w, const Interrupt &stop)
{
    if (method != 0)
        sweep_method<true>(s, in, x0, y, states, w, stop);
    else
        sweep_method<false>(s, in, x0, y, states, w, stop);
}

// ---- Ensembles: trajectories in lanes ---------------------------------------
//
// The register kernel's operations on Lanes (common/simd/lanes.h): each lane
// goes through exactly the operations of sweep_small above for its own
// trajectory, with the same operands on the same side of each. Matrices and
// initial states come interleaved; inputs are gathered from each lane's
// page and outputs scattered to it, sample by sample.

template <int N, int G>
struct LaneKernel : LaneBlock<N, G> {
    using Block = LaneBlock<N, G>;
    using Block::at, Block::product, Block::W;
    using typename Block::T, typename Block::State;

    // Input c at sample i: one value for every lane where the pages share u.
    static LTISIM_INLINE T sample(const LaneGroup &g, std::ptrdiff_t L, int i, int c)
    {
        const std::ptrdiff_t e = i + c * L;
        return g.shared_u ? T::set1(g.u[0][e]) : T::gather(g.u, e);
    }
    // B (interleaved, n x m) times the inputs in(c): each sum from +0.0, c
    // ascending.
    template <typename In>
    static LTISIM_INLINE void input(State &acc, const double *B, int m, In &&in)
    {
        for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { acc[r] = T::zero(); });
        for (int c = 0; c < m; ++c) {
            const T uc = in(c);
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { acc[r] = acc[r] + at(B, r + c * N) * uc; });
        }
    }
    // Row i of y and of the states: D u_i + C x_i, each sum from +0.0.
    static LTISIM_INLINE void output(const LaneGroup &g, int m, int p, std::ptrdiff_t L, int i,
                                     const State &x)
    {
        for (int j = 0; j < p; ++j) {
            T cx = T::zero();
            for_each<N>([&](auto l) LTISIM_INLINE_LAMBDA { cx = cx + at(g.C, j + l * p) * x[l]; });
            T du = T::zero();
            for (int c = 0; c < m; ++c)
                du = du + at(g.D, j + c * p) * sample(g, L, i, c);
            (du + cx).scatter(g.y, i + j * L);
        }
        if (g.x != nullptr)
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { x[r].scatter(g.x, i + r * L); });
    }

    // (zoh and foh in one function: a branch per sample, which the
    // processor predicts, where two copies of this long body would double
    // what the compiler has to do.)
    static void sweep(const System &s, const Samples &in, const LaneGroup &g, bool foh,
                      const Interrupt &stop)
    {
        const int m = s.m, p = s.p, L = in.L;
        const double *t = in.t;
        if (L <= 0)
            return;
        State x;
        for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { x[r] = at(g.x0, r); });
        const Stages<T> st;
        State bu0, bum, bu1;
        input(bu0, g.B, m, [&](int c) LTISIM_INLINE_LAMBDA { return sample(g, L, 0, c); });
        Pace pace(stop);
        const long long work = (4LL * N * N + 3LL * N * m + 2LL * p * (N + m) + 32) * W;
        for (int i = 0; i + 1 < L; ++i) {
            pace.charge(work);
            const T dt = T::set1(t[i + 1] - t[i]);
            if (foh) {
                input(bu1, g.B, m, [&](int c) LTISIM_INLINE_LAMBDA { return sample(g, L, i + 1, c); });
                input(bum, g.B, m, [&](int c) LTISIM_INLINE_LAMBDA {
                    return (sample(g, L, i, c) + sample(g, L, i + 1, c)) * st.half;
                });
            } else {
                if (i > 0)
                    input(bu0, g.B, m, [&](int c) LTISIM_INLINE_LAMBDA { return sample(g, L, i, c); });
                for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA {
                    bum[r] = bu0[r];
                    bu1[r] = bu0[r];
                });
            }
            output(g, m, p, L, i, x);

            const State &xi = x;
            State ax, k, sum, a;
            product(ax, g.A, xi);
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA {
                k[r] = st.first(bu0[r], ax[r], dt);
                sum[r] = k[r];
            });
            product(a, g.A, k);
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA {
                k[r] = st.middle(a[r], ax[r], bum[r], dt);
                sum[r] = st.twice(sum[r], k[r]);
            });
            product(a, g.A, k);
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA {
                k[r] = st.middle(a[r], ax[r], bum[r], dt);
                sum[r] = st.twice(sum[r], k[r]);
            });
            product(a, g.A, k);
            for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA {
                x[r] = st.state(xi[r], sum[r], st.last(a[r], ax[r], bu1[r], dt));
            });
            if (foh)
                for_each<N>([&](auto r) LTISIM_INLINE_LAMBDA { bu0[r] = bu1[r]; });
        }
        output(g, m, p, L, L - 1, x);
    }
};

void sweep_lanes(const System &s, const Samples &in, const LaneGroup &g, int method,
                 const Interrupt &stop)
{
    with_lane_group<Traits::odesim_chains>(
        s.n, [&](auto N, auto G) { LaneKernel<N, G>::sweep(s, in, g, method != 0, stop); });
}

}  // namespace

const Kernels kernels = {
    isa,
    registers_up_to(small_states),
    sweep,
    sweep_general,
    lane_widths(Traits::odesim_chains),
    sweep_lanes,
};

}  // namespace ltisim::ode::LTISIM_ISA
