// SPDX-License-Identifier: BSD-3-Clause
// An independent computation of the exact simulator's response for the
// tests, sharing no code with the module: the merged grid by sorting every
// time into one list; each sub-interval crossed with the exponential of the
// augmented matrix [A B 0; 0 0 I; 0 0 0] d, computed in long double by a
// Taylor series with scaling and squaring (a different method from the
// module's Pade approximant, with 11 more bits); the delayed input
// evaluated from its definition at each point. The shifted times are
// rounded to double exactly as the input defines them; everything after
// that is long double.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace sref {

using Vec = std::vector<double>;
using LVec = std::vector<long double>;

struct Case {
    int n = 0, m = 0, p = 0, L = 0;
    Vec A, B, C, D;  // column-major n x n, n x m, p x n, p x m
    Vec u;           // L x m
    Vec t;           // L
    Vec x0;          // n (empty: zeros)
    Vec tin, tout;   // m and p values
    bool foh = false;
};

struct Response {
    LVec y;  // L x p
    LVec x;  // L x n
};

// expm(M) of a k x k column-major matrix: scaled until its 1-norm is at
// most 1/8, 24 Taylor terms, squared back.
inline LVec expm(LVec M, int k)
{
    long double norm = 0;
    for (int c = 0; c < k; ++c) {
        long double s = 0;
        for (int r = 0; r < k; ++r)
            s += std::fabs(M[r + c * k]);
        norm = std::max(norm, s);
    }
    int squarings = 0;
    while (norm > 0.125L) {
        norm /= 2;
        ++squarings;
    }
    const long double scale = std::ldexp(1.0L, -squarings);
    for (auto &e : M)
        e *= scale;
    const auto mul = [k](const LVec &P, const LVec &Q) {
        LVec R(static_cast<std::size_t>(k) * k, 0.0L);
        for (int c = 0; c < k; ++c)
            for (int l = 0; l < k; ++l)
                for (int r = 0; r < k; ++r)
                    R[r + c * k] += P[r + l * k] * Q[l + c * k];
        return R;
    };
    LVec E(static_cast<std::size_t>(k) * k, 0.0L), term(E);
    for (int i = 0; i < k; ++i)
        E[i + i * k] = term[i + i * k] = 1.0L;
    for (int j = 1; j <= 24; ++j) {
        term = mul(term, M);
        for (auto &e : term)
            e /= j;
        for (std::size_t e = 0; e < E.size(); ++e)
            E[e] += term[e];
    }
    for (int s = 0; s < squarings; ++s)
        E = mul(E, E);
    return E;
}

// The response at every sample time, from its definition.
inline Response simulate(const Case &c)
{
    const int n = c.n, m = c.m, p = c.p, L = c.L;
    const double t0 = c.t[0], tend = c.t[L - 1];
    // Every channel's times, each rounded once, as the input defines them.
    std::vector<Vec> a(m, Vec(L)), e(p, Vec(L));
    Vec points(c.t);
    for (int j = 0; j < m; ++j)
        for (int k = 0; k < L; ++k) {
            a[j][k] = c.t[k] + c.tin[j];
            if (a[j][k] <= tend)
                points.push_back(a[j][k]);
        }
    for (int i = 0; i < p; ++i)
        for (int k = 0; k < L; ++k) {
            e[i][k] = c.t[k] - c.tout[i];
            if (e[i][k] >= t0)
                points.push_back(e[i][k]);
        }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    const std::size_t N = points.size();

    // Channel j at time s (right-continuous): its value and its slope.
    const auto input = [&](int j, double s, long double *slope) -> long double {
        int q = -1;
        for (int k = 0; k < L; ++k)
            if (a[j][k] <= s)
                q = k;
        *slope = 0.0L;
        if (q < 0)
            return 0.0L;
        const long double uq = c.u[q + j * L];
        if (!c.foh || q + 1 >= L)
            return uq;
        *slope = (static_cast<long double>(c.u[q + 1 + j * L]) - uq) /
                 (static_cast<long double>(a[j][q + 1]) - a[j][q]);
        return uq + *slope * (static_cast<long double>(s) - a[j][q]);
    };

    // The state at every point.
    const int K = n + 2 * m;
    std::vector<LVec> xs(N, LVec(n, 0.0L));
    for (int r = 0; r < n; ++r)
        xs[0][r] = c.x0.empty() ? 0.0L : c.x0[r];
    for (std::size_t s = 0; s + 1 < N; ++s) {
        const long double d = static_cast<long double>(points[s + 1]) - points[s];
        LVec M(static_cast<std::size_t>(K) * K, 0.0L);
        for (int col = 0; col < n; ++col)
            for (int r = 0; r < n; ++r)
                M[r + col * K] = c.A[r + col * n] * d;
        for (int j = 0; j < m; ++j) {
            for (int r = 0; r < n; ++r)
                M[r + (n + j) * K] = c.B[r + j * n] * d;
            M[n + j + (n + m + j) * K] = d;
        }
        const LVec E = expm(M, K);
        LVec z(K);
        for (int r = 0; r < n; ++r)
            z[r] = xs[s][r];
        for (int j = 0; j < m; ++j) {
            long double w;
            z[n + j] = input(j, points[s], &w);
            z[n + m + j] = w;
        }
        for (int r = 0; r < n; ++r) {
            long double sum = 0;
            for (int l = 0; l < K; ++l)
                sum += E[r + l * K] * z[l];
            xs[s + 1][r] = sum;
        }
    }
    const auto at = [&](double s) {
        return static_cast<std::size_t>(std::lower_bound(points.begin(), points.end(), s) -
                                        points.begin());
    };
    Response out;
    out.y.assign(static_cast<std::size_t>(L) * p, 0.0L);
    out.x.assign(static_cast<std::size_t>(L) * n, 0.0L);
    for (int k = 0; k < L; ++k)
        for (int r = 0; r < n; ++r)
            out.x[k + r * L] = xs[at(c.t[k])][r];
    for (int i = 0; i < p; ++i)
        for (int k = 0; k < L; ++k) {
            if (e[i][k] < t0)
                continue;
            const LVec &x = xs[at(e[i][k])];
            long double sum = 0;
            for (int l = 0; l < n; ++l)
                sum += c.C[i + l * p] * x[l];
            for (int j = 0; j < m; ++j) {
                long double w;
                sum += c.D[i + j * p] * input(j, e[i][k], &w);
            }
            out.y[k + i * L] = sum;
        }
    return out;
}

// The discrete-time recurrence x(k+1) = A x(k) + B u_d(k), delays in
// samples, in double with the module's stated order (inputs first).
inline void recurrence(const Case &c, Vec &y, Vec &x)
{
    const int n = c.n, m = c.m, p = c.p, L = c.L;
    y.assign(static_cast<std::size_t>(L) * p, 0.0);
    x.assign(static_cast<std::size_t>(L) * n, 0.0);
    Vec state(n, 0.0);
    for (int r = 0; r < n; ++r)
        state[r] = c.x0.empty() ? 0.0 : c.x0[r];
    const auto ud = [&](int j, int k) {
        const int from = k - static_cast<int>(c.tin[j]);
        return from >= 0 ? c.u[from + j * L] : 0.0;
    };
    for (int k = 0; k < L; ++k) {
        for (int r = 0; r < n; ++r)
            x[k + r * L] = state[r];
        for (int i = 0; i < p; ++i) {
            const int row = k + static_cast<int>(c.tout[i]);
            if (row >= L)
                continue;
            double s = 0.0;
            for (int j = 0; j < m; ++j)
                s = s + c.D[i + j * p] * ud(j, k);
            for (int l = 0; l < n; ++l)
                s = s + c.C[i + l * p] * state[l];
            y[row + i * L] = s;
        }
        Vec next(n);
        for (int r = 0; r < n; ++r) {
            double s = 0.0;
            for (int j = 0; j < m; ++j)
                s = s + c.B[r + j * n] * ud(j, k);
            for (int l = 0; l < n; ++l)
                s = s + c.A[r + l * n] * state[l];
            next[r] = s;
        }
        state = next;
    }
}

}  // namespace sref
