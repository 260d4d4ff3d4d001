// SPDX-License-Identifier: BSD-3-Clause
// An independent re-derivation of lagsim's propagation for the tests:
// column-major loops written straight from the formulas, sharing no code
// with the module.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/test_support.h"

namespace ref {

using Vec = std::vector<double>;

// M . x for a column-major n x n M: element c sums M(c, l) x[l] over l
// ascending, from +0.0.
inline Vec matvec(const Vec &M, const Vec &x, int n)
{
    Vec y(n);
    for (int c = 0; c < n; ++c) {
        double s = 0.0;
        for (int l = 0; l < n; ++l)
            s = s + M[c + l * n] * x[l];
        y[c] = s;
    }
    return y;
}

// P . Q for column-major n x n matrices, element (r, c) summed over l
// ascending from +0.0.
inline void matmul_into(const Vec &P, const Vec &Q, int n, Vec &R)
{
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            double s = 0.0;
            for (int l = 0; l < n; ++l)
                s = s + P[r + l * n] * Q[l + c * n];
            R[r + c * n] = s;
        }
}

inline Vec matmul(const Vec &P, const Vec &Q, int n)
{
    Vec R(n * n);
    matmul_into(P, Q, n, R);
    return R;
}

// k whole base steps: F = Ad^k by repeated multiplication on the right,
// G = Ad G + Bd from G_1 = Bd (F_0 = I, G_0 = +0).
inline void whole_steps(const Vec &Ad, const Vec &Bd, int k, int n, Vec &F, Vec &G)
{
    F.assign(static_cast<std::size_t>(n) * n, 0.0);
    G.assign(n, 0.0);
    for (int r = 0; r < n; ++r)
        F[r + r * n] = 1.0;
    if (k >= 1) {
        F = Ad;
        G = Bd;
    }
    for (int j = 1; j < k; ++j) {
        F = matmul(F, Ad, n);
        const Vec AG = matvec(Ad, G, n);
        for (int r = 0; r < n; ++r)
            G[r] = AG[r] + Bd[r];
    }
}

// States at every point of the grid t, as columns of an n x N matrix:
// k = trunc(dt/h) exact steps, then one Euler step over the remainder.
inline Vec propagate(const Vec &A, const Vec &B, const Vec &Ad, const Vec &Bd, const Vec &u,
                     double h, const Vec &t, const Vec &x0, int n)
{
    const int N = static_cast<int>(t.size());
    Vec X(static_cast<std::size_t>(n) * N);
    if (N == 0)
        return X;
    std::copy(x0.begin(), x0.end(), X.begin());
    for (int i = 0; i + 1 < N; ++i) {
        const double dt = t[i + 1] - t[i];
        const int k = static_cast<int>(dt / h);
        const double rem = dt - static_cast<double>(k) * h;
        Vec F, G;
        whole_steps(Ad, Bd, k, n, F, G);
        Vec x(X.begin() + i * n, X.begin() + (i + 1) * n);
        Vec p = matvec(F, x, n);
        Vec y(n);
        for (int r = 0; r < n; ++r)
            y[r] = p[r] + G[r] * u[i];
        Vec Ay = matvec(A, y, n);
        for (int r = 0; r < n; ++r)
            X[(i + 1) * n + r] = y[r] + (Ay[r] + B[r] * u[i]) * rem;
    }
    return X;
}

// ---- Whole calls, for the fuzzers and long grids ----------------------------

// propagate() with the powers built once: the chain F_1 = Ad, F_(j+1) = F_j Ad,
// G_1 = Bd, G_(j+1) = Ad G_j + Bd (F_0 = I, G_0 = +0) walked once up to the
// largest count, keeping the counts that occur. The same operations in the
// same order as propagate(), which walks the chain again for every interval;
// this one stays fast for long grids and counts up to 2^24.
inline Vec propagate_tabled(const Vec &A, const Vec &B, const Vec &Ad, const Vec &Bd, const Vec &u,
                            double h, const Vec &t, const Vec &x0, int n)
{
    const int N = static_cast<int>(t.size());
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    Vec X(static_cast<std::size_t>(n) * N);
    if (N == 0)
        return X;
    std::vector<int> k(N - 1);
    Vec rem(N - 1);
    for (int i = 0; i + 1 < N; ++i) {
        const double dt = t[i + 1] - t[i];
        k[i] = static_cast<int>(dt / h);
        rem[i] = dt - static_cast<double>(k[i]) * h;
    }
    std::vector<int> counts(k);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());

    Vec F(counts.size() * nn), G(counts.size() * n);
    Vec Fj(nn, 0.0), Gj(n, 0.0), Fnext(nn), Gnext(n);
    for (int r = 0; r < n; ++r)
        Fj[r + r * n] = 1.0;
    std::size_t kept = 0;
    for (int j = 0; kept < counts.size(); ++j) {
        if (counts[kept] == j) {
            std::copy(Fj.begin(), Fj.end(), F.begin() + kept * nn);
            std::copy(Gj.begin(), Gj.end(), G.begin() + kept * n);
            if (++kept == counts.size())
                break;
        }
        if (j == 0) {
            Fj = Ad;
            Gj = Bd;
            continue;
        }
        matmul_into(Fj, Ad, n, Fnext);
        for (int r = 0; r < n; ++r) {
            double s = 0.0;
            for (int l = 0; l < n; ++l)
                s = s + Ad[r + l * n] * Gj[l];
            Gnext[r] = s + Bd[r];
        }
        std::swap(Fj, Fnext);
        std::swap(Gj, Gnext);
    }

    std::copy(x0.begin(), x0.end(), X.begin());
    Vec y(n);
    for (int i = 0; i + 1 < N; ++i) {
        const std::size_t e = static_cast<std::size_t>(
            std::lower_bound(counts.begin(), counts.end(), k[i]) - counts.begin());
        const double *Fk = F.data() + e * nn, *Gk = G.data() + e * n;
        const double *x = X.data() + static_cast<std::size_t>(i) * n;
        double *next = X.data() + static_cast<std::size_t>(i + 1) * n;
        for (int c = 0; c < n; ++c) {
            double s = 0.0;
            for (int l = 0; l < n; ++l)
                s = s + Fk[c + l * n] * x[l];
            y[c] = s + Gk[c] * u[i];
        }
        for (int c = 0; c < n; ++c) {
            double s = 0.0;
            for (int l = 0; l < n; ++l)
                s = s + A[c + l * n] * y[l];
            next[c] = y[c] + (s + B[c] * u[i]) * rem[i];
        }
    }
    return X;
}

// The merge tolerance of a delayed call: a shifted time within it of a
// sample time is that sample time.
constexpr double merge_tolerance = 1e-6;

// The grid a delayed call runs on. Output sample i >= first (first: the
// first sample with t[i] >= tau) reports the state at its shifted time
// t[i] - tau. In time order: a shifted time more than the tolerance before
// the next unused sample time is a point of its own, holding the input of the
// sample before it (u[0] before any); otherwise that sample time comes first
// with its own input, and stands for the shifted time when within the
// tolerance of it. Once the sample times run out the shifted times follow,
// holding the last input; the grid ends with the last output sample's point.
struct MergedGrid {
    int first = 0;
    Vec time, held;
    std::vector<int> sample;  // the output sample a point stands for, or -1
};

inline MergedGrid merged_grid(const Vec &t, const Vec &u, double tau)
{
    const int N = static_cast<int>(t.size());
    MergedGrid g;
    while (g.first < N && !(t[g.first] >= tau))
        ++g.first;
    auto point = [&g](double time, double held, int sample) {
        g.time.push_back(time);
        g.held.push_back(held);
        g.sample.push_back(sample);
    };
    int i = g.first;  // the next output sample
    for (int k = 0; k < N && i < N; ++k) {
        while (i < N && t[k] - (t[i] - tau) > merge_tolerance) {
            point(t[i] - tau, u[k > 0 ? k - 1 : 0], i);
            ++i;
        }
        if (i == N)
            break;
        const bool coincide = std::fabs(t[k] - (t[i] - tau)) <= merge_tolerance;
        point(t[k], u[k], coincide ? i : -1);
        if (coincide)
            ++i;
    }
    for (; i < N; ++i)
        point(t[i] - tau, u[N - 1], i);
    return g;
}

// What a nine-argument call returns: X (n x N) and U (N). Without a delay
// the plant runs on t itself; with one, on the merged grid, and the samples
// before the first delayed one report zero states and a zero input.
struct DelayedCall {
    Vec X, U;
};

inline DelayedCall delayed_call(const Vec &A, const Vec &B, const Vec &Ad, const Vec &Bd, double h,
                                const Vec &u, const Vec &t, double tau, const Vec &x0, int n)
{
    const std::size_t N = t.size();
    DelayedCall c;
    if (tau == 0.0) {
        c.X = propagate_tabled(A, B, Ad, Bd, u, h, t, x0, n);
        c.U.assign(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(N));
        return c;
    }
    const MergedGrid g = merged_grid(t, u, tau);
    const Vec Xm = propagate_tabled(A, B, Ad, Bd, g.held, h, g.time, x0, n);
    c.X.assign(static_cast<std::size_t>(n) * N, 0.0);
    c.U.assign(N, 0.0);
    for (std::size_t j = 0; j < g.time.size(); ++j) {
        if (g.sample[j] < 0)
            continue;
        const std::size_t i = static_cast<std::size_t>(g.sample[j]);
        std::copy(Xm.begin() + j * n, Xm.begin() + (j + 1) * n, c.X.begin() + i * n);
        c.U[i] = g.held[j];
    }
    return c;
}

// The six-argument form: for each sample, z = A1 z + B1 u; X(:, i) = z;
// z = A2 z + B2 u, from z = x0.
inline Vec recurrence(const Vec &A1, const Vec &B1, const Vec &A2, const Vec &B2, const Vec &u,
                      const Vec &x0, int n)
{
    Vec X, z = x0;
    X.reserve(static_cast<std::size_t>(n) * u.size());
    for (double ui : u) {
        Vec p = matvec(A1, z, n);
        for (int r = 0; r < n; ++r)
            z[r] = p[r] + B1[r] * ui;
        X.insert(X.end(), z.begin(), z.end());
        p = matvec(A2, z, n);
        for (int r = 0; r < n; ++r)
            z[r] = p[r] + B2[r] * ui;
    }
    return X;
}

// local_rk4: states on the grid t from x0, column-major, written from the
// formulas:
// k = trunc(dt/h) whole steps, a remainder below 1e-6 merged with the last one
// (no whole step if that leaves none), then one RK4 step of (A, B) over the
// remainder, u held; an interval listed in resets starts from the last stage
// vector times 0.0.
inline Vec local_rk4(const Vec &A, const Vec &B, const Vec &Ad, const Vec &Bd, const Vec &u,
                     double h, const Vec &t, const Vec &x0, const std::vector<int> &resets)
{
    const int n = static_cast<int>(x0.size());
    const int N = static_cast<int>(t.size());
    Vec X(static_cast<std::size_t>(n) * N);
    std::copy(x0.begin(), x0.end(), X.begin());
    Vec stage(n, 0.0);
    std::size_t next = 0;
    for (int i = 0; i + 1 < N; ++i) {
        const double dt = t[i + 1] - t[i];
        int k = static_cast<int>(dt / h);
        double r = dt - static_cast<double>(k) * h;
        if (r < 1e-6) {
            k -= 1;
            r += h;
        }
        if (k < 0) {
            k = 0;
            r = dt;
        }
        Vec F, G;
        whole_steps(Ad, Bd, k, n, F, G);
        Vec start(X.begin() + i * n, X.begin() + (i + 1) * n);
        if (next < resets.size() && resets[next] == i) {
            for (double &v : stage)
                v = v * 0.0;
            start = stage;
            ++next;
        }
        const Vec Fx = matvec(F, start, n);
        Vec y0(n);
        for (int c = 0; c < n; ++c)
            y0[c] = Fx[c] + G[c] * u[i];
        const auto slope = [&](const Vec &x) {
            Vec dx = matvec(A, x, n);
            for (int c = 0; c < n; ++c)
                dx[c] = dx[c] + B[c] * u[i];
            return dx;
        };
        const double half = 0.5 * r;
        const Vec K1 = slope(y0);
        for (int c = 0; c < n; ++c)
            stage[c] = y0[c] + K1[c] * half;
        const Vec K2 = slope(stage);
        for (int c = 0; c < n; ++c)
            stage[c] = y0[c] + K2[c] * half;
        const Vec K3 = slope(stage);
        const double full = half + half;
        for (int c = 0; c < n; ++c)
            stage[c] = y0[c] + K3[c] * full;
        const Vec K4 = slope(stage);
        for (int c = 0; c < n; ++c)
            X[(i + 1) * n + c] =
                y0[c] + (((K1[c] + K2[c] * 2.0) + K3[c] * 2.0) + K4[c]) * (full / 6.0);
    }
    return X;
}

using testsupport::bits;
using testsupport::Random;

}  // namespace ref
