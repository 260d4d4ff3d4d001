// SPDX-License-Identifier: BSD-3-Clause
// An independent re-derivation of odesim's sweep for the tests: plain loops
// written straight from the element formulas of one RK4 step, sharing no
// code with the module, and a small deterministic generator.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace oref {

using Vec = std::vector<double>;

// A system, its grid and its inputs, column-major as the host stores them.
struct System {
    int n = 0, m = 0, p = 0, L = 0;
    Vec A, B, C, D;  // n x n, n x m, p x n, p x m
    Vec u;           // L x m, row i the input at t[i]
    Vec t;           // L
    Vec x0;          // n
};

// (M v)[r] for an r-row, c-column M: ((0 + M(r,0) v[0]) + M(r,1) v[1]) + ...
inline double dot_row(const Vec &M, int rows, int r, const Vec &v)
{
    double s = 0.0;
    for (std::size_t l = 0; l < v.size(); ++l)
        s = s + M[r + l * rows] * v[l];
    return s;
}

// y (L x p, column-major) of the sweep, zoh when foh is false; with states
// given, also the L x n states, row i the x that row i of y is formed from.
// The working vectors are taken once, not at every step, so the fuzzers'
// long grids stay cheap.
inline Vec simulate(const System &s, bool foh, Vec *states = nullptr)
{
    const int n = s.n, m = s.m, p = s.p, L = s.L;
    Vec y(static_cast<std::size_t>(L) * p);
    Vec x = s.x0, next(n), Ax(n), k1(n), k2(n), k3(n), k4(n), a(m), b(m), mid(m);
    auto input = [&](Vec &v, int i) {
        for (int c = 0; c < m; ++c)
            v[c] = s.u[i + c * L];
    };
    if (states != nullptr)
        states->assign(static_cast<std::size_t>(L) * n, 0.0);
    auto output = [&](int i, const Vec &xi, const Vec &ui) {
        for (int j = 0; j < p; ++j)
            y[i + j * L] = dot_row(s.D, p, j, ui) + dot_row(s.C, p, j, xi);
        if (states != nullptr)
            for (int r = 0; r < n; ++r)
                (*states)[i + static_cast<std::size_t>(r) * L] = xi[r];
    };
    for (int i = 0; i + 1 < L; ++i) {
        const double dt = s.t[i + 1] - s.t[i];
        input(a, i);
        if (foh)
            input(b, i + 1);
        else
            b = a;
        for (int c = 0; c < m; ++c)
            mid[c] = foh ? (a[c] + b[c]) / 2 : a[c];
        for (int r = 0; r < n; ++r)
            Ax[r] = dot_row(s.A, n, r, x);
        // k1 = (B a + A x) dt
        for (int r = 0; r < n; ++r)
            k1[r] = (dot_row(s.B, n, r, a) + Ax[r]) * dt;
        // k2 = (((A k1) / 2 + A x) + B mid) dt, and k3 alike from k2
        for (int r = 0; r < n; ++r)
            k2[r] = ((dot_row(s.A, n, r, k1) / 2 + Ax[r]) + dot_row(s.B, n, r, mid)) * dt;
        for (int r = 0; r < n; ++r)
            k3[r] = ((dot_row(s.A, n, r, k2) / 2 + Ax[r]) + dot_row(s.B, n, r, mid)) * dt;
        // k4 = ((A k3 + A x) + B b) dt
        for (int r = 0; r < n; ++r)
            k4[r] = ((dot_row(s.A, n, r, k3) + Ax[r]) + dot_row(s.B, n, r, b)) * dt;
        for (int r = 0; r < n; ++r)
            next[r] = x[r] + (((k1[r] + 2 * k2[r]) + 2 * k3[r]) + k4[r]) / 6;
        output(i, x, a);
        std::swap(x, next);
    }
    if (L >= 1) {
        input(a, L - 1);
        output(L - 1, x, a);
    }
    return y;
}

using testsupport::bits;
using testsupport::Random;

// A random system with n, m, p in 0 .. maxdim and L in 0 .. maxlen, entries
// in [-1, 1) and sample times that mostly increase, with the odd repeated or
// backward step.
inline System random_system(Random &rng, int maxdim, int maxlen)
{
    System s;
    s.n = rng.below(maxdim + 1);
    s.m = rng.below(maxdim + 1);
    s.p = rng.below(maxdim + 1);
    s.L = rng.below(maxlen + 1);
    auto fill = [&](Vec &v, std::size_t count) {
        v.resize(count);
        for (double &e : v)
            e = rng.uniform(-1, 1);
    };
    fill(s.A, static_cast<std::size_t>(s.n) * s.n);
    fill(s.B, static_cast<std::size_t>(s.n) * s.m);
    fill(s.C, static_cast<std::size_t>(s.p) * s.n);
    fill(s.D, static_cast<std::size_t>(s.p) * s.m);
    fill(s.u, static_cast<std::size_t>(s.L) * s.m);
    fill(s.x0, s.n);
    s.t.resize(s.L);
    double now = rng.uniform(-1, 1);
    for (double &e : s.t) {
        e = now;
        const int kind = rng.below(10);
        now += kind == 0 ? 0.0 : kind == 1 ? -rng.uniform(0, 0.3) : rng.uniform(0, 0.5);
    }
    return s;
}

}  // namespace oref
