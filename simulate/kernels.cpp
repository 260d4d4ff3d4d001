// SPDX-License-Identifier: BSD-3-Clause
// The arithmetic of the exact simulator (simulate/kernels.h).
#include "simulate/kernels.h"

#include <cstddef>
#include <cstring>

#include "common/pace.h"
#include "ltisim/lagsim_routines.h"

namespace ltisim::sim {

std::size_t pair_capacity(const Problem &p)
{
    const std::size_t points = max_points(p);
    const std::size_t steps = points > 0 ? points - 1 : 0;
    const std::size_t bytes =
        static_cast<std::size_t>(p.n) * static_cast<std::size_t>(pair_cols(p)) * sizeof(double);
    std::size_t most = bytes != 0 ? pair_budget / bytes : steps;
    if (most < 1024)
        most = 1024;
    return steps < most ? steps : most;
}

void RunWork::lay(ltisim::Layout &l, const Problem &p)
{
    const long long n = p.n, m = p.m, N = p.foh ? n + m : n;
    const long long cols = pair_cols(p);
    const std::size_t capacity = p.discrete ? 0 : pair_capacity(p);
    lengths.lay(l, capacity);
    pairs = l.take<double>(static_cast<long long>(capacity) * n * cols);
    spare = l.take<double>(n * cols);
    scratch = l.take<double>(static_cast<long long>(
        ltisim::lag::zohpair_scratch(static_cast<int>(N), static_cast<int>(m))));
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

void make_pair(const Problem &p, double length, double *pair, const RunWork &w)
{
    const std::size_t n = static_cast<std::size_t>(p.n), m = static_cast<std::size_t>(p.m);
    if (!p.foh) {
        ltisim::lag::zohpair_1(pair + n * m, pair, p.A, p.B, p.n, p.m, length, w.scratch);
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
    ltisim::lag::zohpair_1(w.Ea, w.Fa, w.Aa, w.Ba, static_cast<int>(N), p.m, length, w.scratch);
    for (std::size_t c = 0; c < m; ++c)
        for (std::size_t r = 0; r < n; ++r) {
            pair[r + c * n] = w.Ea[r + (n + c) * N];  // G0
            pair[r + (m + c) * n] = w.Fa[r + c * N];  // G1
        }
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t r = 0; r < n; ++r)
            pair[r + (2 * m + c) * n] = w.Ea[r + c * N];  // F
}

namespace {

// The walk's visitor: the delayed input, the states and the outputs. N and
// M, when not 0, are n and m known when compiled (the state, the input and
// the walk's cursors then live on the stack, in registers where they fit);
// the operations are the same either way.
template <int N, int M>
struct Runner {
    const Problem &p;
    RunWork &w;
    double *y, *x;
    std::size_t steps = 0, made = 0;
    ltisim::Pace<> pace;
    double *v, *s, *xs;  // the input at P, its slopes, the state
    double *start;       // foh: each channel's segment start time
    std::ptrdiff_t *segment;

    int n() const { return N != 0 ? N : p.n; }
    int m() const { return M != 0 ? M : p.m; }

    void input(int j, std::ptrdiff_t q)
    {
        segment[j] = q;
        const std::ptrdiff_t L = p.L;
        if (!p.foh) {
            v[j] = p.u[q + j * L];
            return;
        }
        const double shift = p.input_delay(j);  // the channel's times are t[k] + shift
        start[j] = p.t[q] + shift;
        s[j] = q + 1 < L ? (p.u[q + 1 + j * L] - p.u[q + j * L]) / ((p.t[q + 1] + shift) - start[j])
                         : 0.0;
    }
    void point(double P)
    {
        if (!p.foh)
            return;
        // v_j = u(q) + slope (P - a_q) on the channel's segment [a_q, a_q+1).
        for (int j = 0; j < m(); ++j) {
            const std::ptrdiff_t q = segment[j];
            v[j] = q < 0 ? 0.0 : p.u[q + j * p.L] + s[j] * (P - start[j]);
        }
    }
    void sample(std::ptrdiff_t k)
    {
        if (x != nullptr)
            for (int r = 0; r < n(); ++r)
                x[k + r * p.L] = xs[r];
    }
    void output(int i, std::ptrdiff_t k)
    {
        double sum = 0.0;
        for (int j = 0; j < m(); ++j)
            sum = sum + p.D[i + j * p.p] * v[j];
        for (int l = 0; l < n(); ++l)
            sum = sum + p.C[i + l * p.p] * xs[l];
        y[k + i * p.L] = sum;
    }
    // The work of the steps since the last question goes to the pace,
    // which asks whether to stop (out of line, as new_pair).
    long long work = 1 << 16;
    [[gnu::noinline, gnu::cold]] void ask()
    {
        pace.charge((1 << 16) - work);
        work = 1 << 16;
    }
    // A length met for the first time: its pair, kept while there is room.
    // (Out of line: the doubles the walk holds in registers then need not
    // be saved around it on every step.)
    [[gnu::noinline, gnu::cold]] const double *new_pair(double length)
    {
        const int nn = n(), mm = m();
        const long long order = p.foh ? nn + mm : nn;
        pace.charge(24 * order * order * (order + mm) + 64);
        const std::size_t cols = static_cast<std::size_t>((p.foh ? 2 * mm : mm) + nn);
        double *pair = w.spare;
        if (w.lengths.count() < w.lengths.capacity())
            pair = w.pairs + static_cast<std::size_t>(w.lengths.add(length)) * nn * cols;
        make_pair(p, length, pair, w);
        ++made;
        return pair;
    }
    void step(double P, double next_point)
    {
        const int nn = n(), mm = m();
        const int inputs = p.foh ? 2 * mm : mm;
        const std::size_t cols = static_cast<std::size_t>(inputs + nn);
        work -= static_cast<long long>(cols) * nn + 16;
        if (__builtin_expect(work < 0, 0))
            ask();
        ++steps;
        const double length = next_point - P;
        const std::uint32_t d = w.lengths.find(length);
        const double *M0 = __builtin_expect(d != Lengths::none, 1)
                               ? w.pairs + static_cast<std::size_t>(d) * nn * cols
                               : new_pair(length);
        const double *MF = M0 + static_cast<std::size_t>(inputs) * nn;
        double next[N != 0 ? N : 1];
        double *out = N != 0 ? next : w.next;
        for (int r = 0; r < nn; ++r) {
            double sum = 0.0;
            for (int c = 0; c < mm; ++c)
                sum = sum + M0[r + c * nn] * v[c];
            if (p.foh)
                for (int c = 0; c < mm; ++c)
                    sum = sum + M0[r + (mm + c) * nn] * s[c];
            for (int c = 0; c < nn; ++c)
                sum = sum + MF[r + c * nn] * xs[c];
            out[r] = sum;
        }
        for (int r = 0; r < nn; ++r)
            xs[r] = out[r];
    }
};

// The streams a run keeps on its stack.
constexpr int stack_streams = 16;

struct Counts {
    std::size_t steps, pairs;
};

template <int N, int M>
Counts run_sized(const Problem &p, RunWork &w, double *y, double *x, const ltisim::Interrupt &stop)
{
    const int n = N != 0 ? N : p.n, m = M != 0 ? M : p.m;
    const int streams = 1 + p.m + p.p;
    double xl[N != 0 ? N : 1], vl[M != 0 ? M : 1], sl[M != 0 ? M : 1], startl[M != 0 ? M : 1];
    std::ptrdiff_t segl[M != 0 ? M : 1];
    double *xs = N != 0 ? xl : w.z + 2 * p.m;
    double *v = M != 0 ? vl : w.z;
    double *s = M != 0 ? sl : w.z + p.m;
    double *start = M != 0 ? startl : w.start;
    std::ptrdiff_t *segment = M != 0 ? segl : w.segment;
    for (int j = 0; j < m; ++j) {
        v[j] = 0.0;
        s[j] = 0.0;
        segment[j] = -1;
    }
    for (int r = 0; r < n; ++r)
        xs[r] = p.x0 != nullptr ? p.x0[r] : 0.0;
    double shift[stack_streams], next[stack_streams];
    std::ptrdiff_t at[stack_streams];
    int stream[stack_streams], still[stack_streams];
    Cursors c = w.cursors;
    if (streams <= stack_streams)
        c = Cursors{shift, next, at, stream, still};
    Runner<N, M> runner{p, w, y, x, 0, 0, ltisim::Pace<>(stop), v, s, xs, start, segment};
    walk(p, c, runner);
    return {runner.steps, runner.made};
}

}  // namespace

void run_continuous(const Problem &p, RunWork &w, double *y, double *x,
                    const ltisim::Interrupt &stop, std::size_t *steps, std::size_t *pairs)
{
    *steps = 0;
    *pairs = 0;
    w.lengths.clear();
    const std::ptrdiff_t L = p.L;
    // Rows evaluated before t[0] are zero.
    for (int i = 0; i < p.p; ++i) {
        const std::ptrdiff_t first = L != 0 ? first_row(p, i) : 0;
        for (std::ptrdiff_t k = 0; k < first; ++k)
            y[k + i * L] = 0.0;
    }
    if (L == 0)
        return;
        // The common small sizes compiled for their n and m.
#define LTISIM_SIZED(N, M)                                                                         \
    if (p.n == N && p.m == M) {                                                                    \
        const Counts counts = run_sized<N, M>(p, w, y, x, stop);                                   \
        *steps = counts.steps;                                                                     \
        *pairs = counts.pairs;                                                                     \
        return;                                                                                    \
    }
    LTISIM_SIZED(1, 1)
    LTISIM_SIZED(2, 1)
    LTISIM_SIZED(2, 2)
    LTISIM_SIZED(3, 1)
    LTISIM_SIZED(3, 2)
    LTISIM_SIZED(4, 1)
    LTISIM_SIZED(4, 2)
    LTISIM_SIZED(4, 3)
#undef LTISIM_SIZED
    const Counts counts = run_sized<0, 0>(p, w, y, x, stop);
    *steps = counts.steps;
    *pairs = counts.pairs;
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
        pace.charge(static_cast<long long>(n) * (n + m) + static_cast<long long>(p.p) * (n + m) +
                    8);
        for (int j = 0; j < m; ++j) {
            const double d = p.input_delay(j);
            v[j] =
                static_cast<double>(k) >= d ? p.u[k - static_cast<std::ptrdiff_t>(d) + j * L] : 0.0;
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
