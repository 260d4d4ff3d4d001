// SPDX-License-Identifier: BSD-3-Clause
// The arithmetic of the exact simulator (simulate/kernels.h).
#include "simulate/kernels.h"

#include <cstddef>
#include <cstring>

#include "common/pace.h"
#include "ltisim/lagsim_routines.h"

namespace ltisim::sim {

void RunWork::lay(ltisim::Layout &l, const Problem &p, std::size_t distinct)
{
    const long long n = p.n, m = p.m, N = p.foh ? n + m : n;
    const long long cols = pair_cols(p);
    // distinct x n x cols doubles; a count past any block overflows the layout.
    const long long per = n * cols;
    const auto d = static_cast<long long>(distinct);
    pairs = l.take<double>(per != 0 && d > (1LL << 60) / per ? 1LL << 62 : d * per);
    scratch = l.take<double>(static_cast<long long>(ltisim::lag::zohpair_scratch(
        static_cast<int>(N), static_cast<int>(m))));
    if (p.foh) {
        Aa = l.take<double>(N * N);
        Ba = l.take<double>(N * m);
        Ea = l.take<double>(N * N);
        Fa = l.take<double>(N * m);
    }
    z = l.take<double>(2 * m + n);
    next = l.take<double>(n);
    start = l.take<double>(m);
    segment = l.take<std::ptrdiff_t>(m);
    cursors.lay(l, 1 + p.m + p.p);
}

void make_pairs(const Problem &p, const Grid &g, const RunWork &w, const ltisim::Interrupt &stop)
{
    const std::size_t n = static_cast<std::size_t>(p.n), m = static_cast<std::size_t>(p.m);
    const std::size_t cols = static_cast<std::size_t>(pair_cols(p));
    ltisim::Pace<> pace(stop);
    if (!p.foh) {
        for (std::size_t d = 0; d < g.distinct; ++d) {
            pace.charge(static_cast<long long>(24 * n * n * (n + m) + 64));
            double *pair = w.pairs + d * n * cols;
            ltisim::lag::zohpair_1(pair + n * m, pair, p.A, p.B, p.n, p.m, g.lengths[d],
                                   w.scratch);
        }
        return;
    }
    // The input and its slope as states: with z = [x; v] and v' = w,
    //     z' = [A B; 0 0] z + [0; I] w,
    // whose pair over d is [[F G0; 0 I], [G1; d I]].
    const std::size_t N = n + m;
    for (std::size_t c = 0; c < N; ++c)
        for (std::size_t r = 0; r < N; ++r)
            w.Aa[r + c * N] = r < n ? (c < n ? p.A[r + c * n] : p.B[r + (c - n) * n]) : 0.0;
    for (std::size_t c = 0; c < m; ++c)
        for (std::size_t r = 0; r < N; ++r)
            w.Ba[r + c * N] = r == n + c ? 1.0 : 0.0;
    for (std::size_t d = 0; d < g.distinct; ++d) {
        pace.charge(static_cast<long long>(24 * N * N * (N + m) + 64));
        ltisim::lag::zohpair_1(w.Ea, w.Fa, w.Aa, w.Ba, static_cast<int>(N), p.m, g.lengths[d],
                               w.scratch);
        double *pair = w.pairs + d * n * cols;
        for (std::size_t c = 0; c < m; ++c)
            for (std::size_t r = 0; r < n; ++r) {
                pair[r + c * n] = w.Ea[r + (n + c) * N];     // G0
                pair[r + (m + c) * n] = w.Fa[r + c * N];     // G1
            }
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t r = 0; r < n; ++r)
                pair[r + (2 * m + c) * n] = w.Ea[r + c * N];  // F
    }
}

namespace {

// The walk's visitor: the delayed input, the states and the outputs.
struct Runner {
    const Problem &p;
    const Grid &g;
    const RunWork &w;
    double *y, *x;
    std::size_t cols, at;
    ltisim::Pace<> pace;
    double *v, *s, *xs;  // in z: the input at P, its slopes, the state

    void input(int j, std::ptrdiff_t count)
    {
        const std::ptrdiff_t q = count - 1;  // the last time of channel j at or before P
        w.segment[j] = q;
        const std::ptrdiff_t L = p.L;
        if (!p.foh) {
            v[j] = p.u[q + j * L];
            return;
        }
        w.start[j] = stream_time(p, 1 + j, q);
        if (q + 1 < L) {
            const double end = stream_time(p, 1 + j, q + 1);
            s[j] = (p.u[q + 1 + j * L] - p.u[q + j * L]) / (end - w.start[j]);
        } else {
            s[j] = 0.0;
        }
    }
    void point(double P)
    {
        if (!p.foh)
            return;
        // v_j = u(q) + slope (P - a_q) on the channel's segment [a_q, a_q+1).
        for (int j = 0; j < p.m; ++j) {
            const std::ptrdiff_t q = w.segment[j];
            v[j] = q < 0 ? 0.0 : p.u[q + j * p.L] + s[j] * (P - w.start[j]);
        }
    }
    void sample(std::ptrdiff_t k)
    {
        if (x != nullptr)
            for (int r = 0; r < p.n; ++r)
                x[k + r * p.L] = xs[r];
    }
    void output(int i, std::ptrdiff_t k)
    {
        double sum = 0.0;
        for (int j = 0; j < p.m; ++j)
            sum = sum + p.D[i + j * p.p] * v[j];
        for (int l = 0; l < p.n; ++l)
            sum = sum + p.C[i + l * p.p] * xs[l];
        y[k + i * p.L] = sum;
    }
    void step(double, double)
    {
        const std::size_t n = static_cast<std::size_t>(p.n);
        pace.charge(static_cast<long long>(n * cols + 8));
        const double *M = w.pairs + static_cast<std::size_t>(g.pair[at++]) * n * cols;
        const double *zz = p.foh ? w.z : w.z + p.m;  // zoh: [v; x] without the slopes
        const double *MM = M;
        for (std::size_t r = 0; r < n; ++r) {
            double sum = 0.0;
            for (std::size_t c = 0; c < cols; ++c)
                sum = sum + MM[r + c * n] * zz[c];
            w.next[r] = sum;
        }
        for (std::size_t r = 0; r < n; ++r)
            xs[r] = w.next[r];
    }
};

}  // namespace

void run_continuous(const Problem &p, const Grid &g, const RunWork &w, double *y, double *x,
                    const ltisim::Interrupt &stop)
{
    const std::size_t n = static_cast<std::size_t>(p.n), m = static_cast<std::size_t>(p.m);
    const std::ptrdiff_t L = p.L;
    // Rows evaluated before t[0] are zero.
    for (int i = 0; i < p.p; ++i) {
        const std::ptrdiff_t first = L != 0 ? first_row(p, i) : 0;
        for (std::ptrdiff_t k = 0; k < first; ++k)
            y[k + i * L] = 0.0;
    }
    if (L == 0)
        return;
    // z = [v; w; x] for foh; for zoh the pair reads [v; x] from z + m, so
    // v sits there, just before x (and no slope is ever read).
    double *v = p.foh ? w.z : w.z + m;
    double *s = w.z + m;
    double *xs = w.z + 2 * m;
    for (std::size_t j = 0; j < m; ++j) {
        v[j] = 0.0;
        s[j] = 0.0;
        w.segment[j] = -1;
    }
    for (std::size_t r = 0; r < n; ++r)
        xs[r] = p.x0 != nullptr ? p.x0[r] : 0.0;
    Runner runner{p, g, w, y, x, static_cast<std::size_t>(pair_cols(p)), 0,
                  ltisim::Pace<>(stop), v, s, xs};
    walk(p, w.cursors, runner);
}

void run_discrete(const Problem &p, const RunWork &w, double *y, double *x,
                  const ltisim::Interrupt &stop)
{
    const std::ptrdiff_t L = p.L;
    const int n = p.n, m = p.m;
    double *v = w.z, *xs = w.z + 2 * m;
    for (int r = 0; r < n; ++r)
        xs[r] = p.x0 != nullptr ? p.x0[r] : 0.0;
    for (int i = 0; i < p.p; ++i) {
        const double d = p.output_delay(i);
        for (std::ptrdiff_t k = 0; k < L && static_cast<double>(k) < d; ++k)
            y[k + i * L] = 0.0;
    }
    ltisim::Pace<> pace(stop);
    for (std::ptrdiff_t k = 0; k < L; ++k) {
        pace.charge(static_cast<long long>(n) * (n + m) + static_cast<long long>(p.p) * (n + m) + 8);
        for (int j = 0; j < m; ++j) {
            const double d = p.input_delay(j);
            v[j] = static_cast<double>(k) >= d ? p.u[k - static_cast<std::ptrdiff_t>(d) + j * L]
                                               : 0.0;
        }
        if (x != nullptr)
            for (int r = 0; r < n; ++r)
                x[k + r * L] = xs[r];
        for (int i = 0; i < p.p; ++i) {
            const double d = p.output_delay(i);
            if (static_cast<double>(L - 1 - k) < d)
                continue;
            double sum = 0.0;
            for (int j = 0; j < m; ++j)
                sum = sum + p.D[i + j * p.p] * v[j];
            for (int l = 0; l < n; ++l)
                sum = sum + p.C[i + l * p.p] * xs[l];
            y[k + static_cast<std::ptrdiff_t>(d) + i * L] = sum;
        }
        for (int r = 0; r < n; ++r) {
            double sum = 0.0;
            for (int j = 0; j < m; ++j)
                sum = sum + p.B[r + j * n] * v[j];
            for (int l = 0; l < n; ++l)
                sum = sum + p.A[r + l * n] * xs[l];
            w.next[r] = sum;
        }
        for (int r = 0; r < n; ++r)
            xs[r] = w.next[r];
    }
}

}  // namespace ltisim::sim
