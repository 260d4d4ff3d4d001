// SPDX-License-Identifier: BSD-3-Clause
// An independent re-derivation of lagsim's propagation for the tests:
// column-major loops written straight from the formulas, sharing no code
// with the module.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "test_support.h"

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
inline Vec matmul(const Vec &P, const Vec &Q, int n)
{
    Vec R(n * n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            double s = 0.0;
            for (int l = 0; l < n; ++l)
                s = s + P[r + l * n] * Q[l + c * n];
            R[r + c * n] = s;
        }
    return R;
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
        // F = Ad^k by repeated multiplication on the right, G = Ad G + Bd.
        Vec F(n * n, 0.0), G(n, 0.0);
        for (int r = 0; r < n; ++r)
            F[r + r * n] = 1.0;
        if (k >= 1) {
            F = Ad;
            G = Bd;
        }
        for (int j = 1; j < k; ++j) {
            F = matmul(F, Ad, n);
            Vec AG = matvec(Ad, G, n);
            for (int r = 0; r < n; ++r)
                G[r] = AG[r] + Bd[r];
        }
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

using testsupport::bits;
using testsupport::Random;

}  // namespace ref
