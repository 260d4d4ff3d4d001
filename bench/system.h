// SPDX-License-Identifier: BSD-3-Clause
// The system and grid every benchmark runs, the same as bench/compare_octave.m
// builds (and saves for bench/compare_scipy.py) for the side-by-side
// comparison:
//   A(i,j) = -1 on the diagonal, 0.3 sin(i + 2j) / n off it (0-based i, j):
//            stable, every Gershgorin disc lies left of -0.7;
//   B(i,c) = 1 / (i + c + 1),  C(r,j) = 1 / (r + j + 1),  D = 0,  x0 = 0;
//   t(k)   = k / 64, exact in binary, so a base step h = 1/64 divides every
//            interval exactly (one whole step and a zero remainder);
//   u(k,c) = sin(0.01 k + c) + (1 for k mod 1000 < 500, else 0), a persistent
//            input, so that the states never decay into subnormal numbers.
// Matrices are column-major (the host layout), element (i, j) at i + j*rows.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

constexpr double sample_step = 1.0 / 64.0;

struct System {
    int n = 0, m = 0, p = 0, N = 0;
    std::vector<double> A, B, C, D, u, t, x0;
};

inline System make_system(int n, int m, int p, int N)
{
    System s;
    s.n = n;
    s.m = m;
    s.p = p;
    s.N = N;
    const auto at = [](int i, int j, int rows) {
        return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * rows;
    };
    s.A.assign(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s.A[at(i, j, n)] = i == j ? -1.0 : 0.3 * std::sin(i + 2.0 * j) / n;
    s.B.assign(static_cast<std::size_t>(n) * m, 0.0);
    for (int c = 0; c < m; ++c)
        for (int i = 0; i < n; ++i)
            s.B[at(i, c, n)] = 1.0 / (i + c + 1);
    s.C.assign(static_cast<std::size_t>(p) * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int r = 0; r < p; ++r)
            s.C[at(r, j, p)] = 1.0 / (r + j + 1);
    s.D.assign(static_cast<std::size_t>(p) * m, 0.0);
    s.x0.assign(n, 0.0);
    s.t.resize(N);
    s.u.resize(static_cast<std::size_t>(N) * m);
    for (int k = 0; k < N; ++k) {
        s.t[k] = k * sample_step;
        for (int c = 0; c < m; ++c)
            s.u[at(k, c, N)] = std::sin(0.01 * k + c) + (k % 1000 < 500 ? 1.0 : 0.0);
    }
    return s;
}

}  // namespace bench
