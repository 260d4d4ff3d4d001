// An independent re-derivation of lagsim's propagation for the tests:
// column-major loops written straight from the formulas, sharing no code
// with the module.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

inline std::uint64_t bits(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Small deterministic generator, the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi), from 53 random bits.
    double uniform(double lo, double hi)
    {
        return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1.0p-53);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

}  // namespace ref
