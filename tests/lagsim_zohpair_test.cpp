// SPDX-License-Identifier: BSD-3-Clause
// The zero-order-hold pair by Pade scaling and squaring: exact pairs of
// integrators, closed forms of scalar systems, random systems against a
// long double Taylor series, the B columns' linearity, many squarings, and
// what the routine reads and writes. Its bits are pinned by the golden
// results (tests/golden/zohpair_cases.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ltisim/lagsim_routines.h"
#include "ltisim/zohpair.h"
#include "tests/api_outcome.h"

namespace {

using Vec = std::vector<double>;
using LVec = std::vector<long double>;
constexpr double sentinel = 1234.5;

struct Pair {
    Vec Ad, Bd;
};

// zohpair_1 on column-major A (n x n) and B (n x m), with a scratch of
// exactly zohpair_scratch(n, m) doubles.
Pair zoh(const Vec &A, const Vec &B, int n, int m, double h)
{
    Pair p{Vec(static_cast<std::size_t>(n) * n), Vec(static_cast<std::size_t>(n) * m)};
    Vec scratch(ltisim::lag::zohpair_scratch(n, m));
    ltisim::lag::zohpair_1(p.Ad.data(), p.Bd.data(), A.data(), B.data(), n, m, h, scratch.data());
    return p;
}

// expm of the N x N column-major matrix M in long double: the Taylor series
// of M / 2^s, ||M / 2^s||_1 <= 1/2, to 30 terms, squared s times.
LVec expm_taylor(const LVec &M, int N)
{
    const auto at = [N](std::size_t i, std::size_t j) { return j * N + i; };
    const auto product = [&](const LVec &X, const LVec &Y) {
        LVec Z(M.size(), 0.0L);
        for (int j = 0; j < N; ++j)
            for (int l = 0; l < N; ++l)
                for (int i = 0; i < N; ++i)
                    Z[at(i, j)] += X[at(i, l)] * Y[at(l, j)];
        return Z;
    };
    long double norm = 0.0L;
    for (int j = 0; j < N; ++j) {
        long double sum = 0.0L;
        for (int i = 0; i < N; ++i)
            sum += std::fabs(M[at(i, j)]);
        norm = std::max(norm, sum);
    }
    int s = 0;
    for (; norm > 0.5L; norm /= 2)
        ++s;
    LVec X = M;
    for (long double &x : X)
        x = std::ldexp(x, -s);
    LVec E(M.size(), 0.0L), term(M.size(), 0.0L);
    for (int i = 0; i < N; ++i)
        E[at(i, i)] = term[at(i, i)] = 1.0L;
    for (int k = 1; k <= 30; ++k) {
        term = product(term, X);
        for (std::size_t q = 0; q < term.size(); ++q) {
            term[q] /= k;
            E[q] += term[q];
        }
    }
    for (int k = 0; k < s; ++k)
        E = product(E, E);
    return E;
}

// The pair of (A, B, h) from the top rows of expm([A B; 0 0] h) by
// expm_taylor, with A h and B h rounded to double first, as zohpair_1 does.
struct LPair {
    LVec Ad, Bd;
};
LPair reference(const Vec &A, const Vec &B, int n, int m, double h)
{
    const int N = n + m;
    LVec M(static_cast<std::size_t>(N) * N, 0.0L);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            M[static_cast<std::size_t>(j) * N + i] = A[static_cast<std::size_t>(j) * n + i] * h;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i)
            M[static_cast<std::size_t>(n + j) * N + i] = B[static_cast<std::size_t>(j) * n + i] * h;
    const LVec E = expm_taylor(M, N);
    LPair r;
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < n; ++i)
            (j < n ? r.Ad : r.Bd).push_back(E[static_cast<std::size_t>(j) * N + i]);
    return r;
}

// ||got - want||_1 / ||want||_1 of rows x cols column-major blocks; 0 for
// an empty block.
double relative_error(const Vec &got, const LVec &want, int rows, int cols)
{
    long double diff = 0.0L, size = 0.0L;
    for (int j = 0; j < cols; ++j) {
        long double d = 0.0L, w = 0.0L;
        for (int i = 0; i < rows; ++i) {
            const std::size_t k = static_cast<std::size_t>(j) * rows + i;
            d += std::fabs(got[k] - want[k]);
            w += std::fabs(want[k]);
        }
        diff = std::max(diff, d);
        size = std::max(size, w);
    }
    return size > 0.0L ? static_cast<double>(diff / size) : static_cast<double>(diff);
}

// A random n x n matrix scaled to 1-norm `norm`: Gaussian entries, the
// diagonal shifted left for a stable one.
Vec random_matrix(std::mt19937_64 &rng, int n, double norm, bool stable)
{
    std::normal_distribution<double> gauss;
    Vec A(static_cast<std::size_t>(n) * n);
    for (double &a : A)
        a = gauss(rng);
    if (stable)
        for (int i = 0; i < n; ++i)
            A[static_cast<std::size_t>(i) * n + i] -= 2.0;
    double largest = 0.0;
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += std::fabs(A[static_cast<std::size_t>(j) * n + i]);
        largest = std::max(largest, sum);
    }
    for (double &a : A)
        a *= norm / largest;
    return A;
}

Vec random_vec(std::mt19937_64 &rng, std::size_t count)
{
    std::normal_distribution<double> gauss;
    Vec v(count);
    for (double &x : v)
        x = gauss(rng);
    return v;
}

bool long_double_suffices() { return std::numeric_limits<long double>::digits >= 64; }

// Integrators have pairs the method reproduces exactly, whatever the degree
// and number of squarings: A = 0 gives (I, B h); the double integrator
// x1' = x2, x2' = u gives ([1 h; 0 1], [h^2/2; h]), exact for binary h.
TEST(Zohpair, IntegratorsAreExact)
{
    for (double h : {0x1p-10, 0.375, 2.5, 8.0, 1e3}) {
        const Vec B{0.1, -3.7, 1e-3, 2.0 / 3.0, -1e5, 7.25};
        const Pair zero = zoh(Vec(9, 0.0), B, 3, 2, h);
        EXPECT_EQ(zero.Ad, (Vec{1, 0, 0, 0, 1, 0, 0, 0, 1})) << "h = " << h;
        Vec Bh(B.size());
        for (std::size_t k = 0; k < B.size(); ++k)
            Bh[k] = B[k] * h;
        EXPECT_EQ(zero.Bd, Bh) << "h = " << h;

        // Column-major [0 1; 0 0].
        const Pair twice = zoh({0, 0, 1, 0}, {0, 1}, 2, 1, h);
        EXPECT_EQ(twice.Ad, (Vec{1, 0, h, 1})) << "h = " << h;
        EXPECT_EQ(twice.Bd, (Vec{h * h / 2, h})) << "h = " << h;
    }
}

// x' = a x + b u: Ad = e^(a h), Bd = (e^(a h) - 1) / a * b, from the
// library's exp and expm1 in long double, over every degree and into the
// squarings.
TEST(Zohpair, ScalarClosedForms)
{
    struct Case {
        double a, b, h;
    };
    const Case cases[] = {{-2, 1, 1e-9},    {0.4, 3, 0.03}, {-0.7, 2, 0.3},
                          {-1, 1, 0.9},     {1.5, -2, 1.3}, {-5, 0.5, 1},
                          {-50, -1.5, 0.1}, {4, 1, 1.25},   {-1, 1, 30}};
    for (const Case &c : cases) {
        const Pair p = zoh({c.a}, {c.b}, 1, 1, c.h);
        const long double x = c.a * c.h, bh = c.b * c.h;
        const long double Ad = std::exp(x), Bd = std::expm1(x) / x * bh;
        // Within the squarings the error grows with the count, 2^s.
        const double tolerance = std::fabs(x) <= 5 ? 1e-14 : 1e-13;
        EXPECT_LE(std::fabs((p.Ad[0] - Ad) / Ad), tolerance) << c.a << " " << c.h;
        EXPECT_LE(std::fabs((p.Bd[0] - Bd) / Bd), tolerance) << c.a << " " << c.h;
    }
}

// Random systems with ||A h||_1 up to 5, n up to 10, m up to 3, against the
// long double reference: relative error (1-norm) at most 1e-14 for each of
// Ad and Bd.
TEST(Zohpair, RandomSystemsAgainstTaylorReference)
{
    if (!long_double_suffices())
        GTEST_SKIP() << "long double has no more digits than double here";
    std::mt19937_64 rng(0x20ca11);
    for (int n : {1, 2, 3, 6, 10})
        for (int m : {0, 1, 3})
            for (double norm : {0.01, 0.2, 0.9, 2.0, 2.6, 3.5, 5.0})
                for (bool stable : {false, true}) {
                    const double h = 0.125 + 0.5 * std::uniform_real_distribution<double>()(rng);
                    const Vec A = random_matrix(rng, n, norm / h, stable);
                    const Vec B = random_vec(rng, static_cast<std::size_t>(n) * m);
                    const Pair p = zoh(A, B, n, m, h);
                    const LPair r = reference(A, B, n, m, h);
                    EXPECT_LE(relative_error(p.Ad, r.Ad, n, n), 1e-14)
                        << "n " << n << " m " << m << " norm " << norm << " stable " << stable;
                    EXPECT_LE(relative_error(p.Bd, r.Bd, n, m), 1e-14)
                        << "n " << n << " m " << m << " norm " << norm << " stable " << stable;
                }
}

// ||A h||_1 about 50, five squarings: the reference still holds to a
// relative 1e-13, and two steps of h are one step of 2h:
// Ad(2h) = Ad(h)^2, Bd(2h) = Ad(h) Bd(h) + Bd(h).
TEST(Zohpair, ManySquaringsAndTheSemigroup)
{
    if (!long_double_suffices())
        GTEST_SKIP() << "long double has no more digits than double here";
    std::mt19937_64 rng(0x50);
    const int n = 6, m = 2;
    for (bool stable : {false, true}) {
        const Vec A = random_matrix(rng, n, 50.0, stable);
        const Vec B = random_vec(rng, n * m);
        const Pair p = zoh(A, B, n, m, 1.0);
        const LPair r = reference(A, B, n, m, 1.0);
        EXPECT_LE(relative_error(p.Ad, r.Ad, n, n), 1e-13) << stable;
        EXPECT_LE(relative_error(p.Bd, r.Bd, n, m), 1e-13) << stable;

        const Pair half = zoh(A, B, n, m, 0.5);
        LPair twice{LVec(n * n, 0.0L), LVec(n * m)};
        for (int j = 0; j < n + m; ++j)
            for (int i = 0; i < n; ++i) {
                long double sum = j < n ? 0.0L : half.Bd[(j - n) * n + i];
                for (int l = 0; l < n; ++l)
                    sum += static_cast<long double>(half.Ad[l * n + i]) *
                           (j < n ? half.Ad[j * n + l] : half.Bd[(j - n) * n + l]);
                (j < n ? twice.Ad[j * n + i] : twice.Bd[(j - n) * n + i]) = sum;
            }
        EXPECT_LE(relative_error(p.Ad, twice.Ad, n, n), 1e-13) << stable;
        EXPECT_LE(relative_error(p.Bd, twice.Bd, n, m), 1e-13) << stable;
    }
}

// Ad depends on A and h alone, to the bit (no inputs, m = 0, included), and
// Bd is linear in B to the bit: B times 2^k gives Bd times 2^k, also near
// the top of the range.
TEST(Zohpair, AdIgnoresBAndBdIsLinearInB)
{
    std::mt19937_64 rng(0x11);
    const int n = 4, m = 2;
    for (double norm : {0.1, 1.5, 4.0, 12.0}) {
        const Vec A = random_matrix(rng, n, norm, false);
        const Vec B = random_vec(rng, n * m);
        const Pair p = zoh(A, B, n, m, 1.0);
        EXPECT_EQ(zoh(A, {}, n, 0, 1.0).Ad, p.Ad) << norm;
        for (int k : {-30, 7, 1000}) {
            Vec scaled = B, want = p.Bd;
            for (double &b : scaled)
                b = std::ldexp(b, k);
            for (double &b : want)
                b = std::ldexp(b, k);
            const Pair q = zoh(A, scaled, n, m, 1.0);
            EXPECT_EQ(q.Ad, p.Ad) << norm << " 2^" << k;
            EXPECT_EQ(q.Bd, want) << norm << " 2^" << k;
        }
    }
}

// The routine writes Ad, Bd and its scratch, nothing past them, and its
// results do not depend on what the scratch held; n = 0 writes nothing.
TEST(Zohpair, WritesOnlyItsOutputsAndScratch)
{
    std::mt19937_64 rng(0x7);
    struct Shape {
        int n, m;
    };
    for (const Shape s : {Shape{0, 0}, Shape{0, 2}, Shape{1, 0}, Shape{3, 1}, Shape{5, 3}}) {
        const std::size_t nn = static_cast<std::size_t>(s.n) * s.n;
        const std::size_t nm = static_cast<std::size_t>(s.n) * s.m;
        const std::size_t doubles = ltisim::lag::zohpair_scratch(s.n, s.m);
        const Vec A = random_matrix(rng, s.n, 7.0, false);
        const Vec B = random_vec(rng, nm);
        Pair first;
        for (double fill : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
            Vec Ad(nn + 1, sentinel), Bd(nm + 1, sentinel), scratch(doubles + 1, fill);
            scratch[doubles] = sentinel;
            ltisim::lag::zohpair_1(Ad.data(), Bd.data(), A.data(), B.data(), s.n, s.m, 0.5,
                                   scratch.data());
            EXPECT_EQ(Ad[nn], sentinel);
            EXPECT_EQ(Bd[nm], sentinel);
            EXPECT_EQ(scratch[doubles], sentinel);
            Ad.pop_back();
            Bd.pop_back();
            if (s.n == 0)
                continue;
            if (fill == 0.0)
                first = {Ad, Bd};
            else
                EXPECT_TRUE(Ad == first.Ad && Bd == first.Bd) << s.n << "x" << s.m;
        }
    }
}

// The checked pair of the C++ API: the routine's bits, and a refusal with an
// identifier for every argument it cannot take.
TEST(Zohpair, CheckedApi)
{
    const Vec A{-1.2, 0.3, 0.8, -2.0}, B{1.0, 0.5, 0.0, -1.0};
    const ltisim::ZohPair p = ltisim::zohpair(ltisim::MatrixView(A.data(), 2, 2),
                                              ltisim::MatrixView(B.data(), 2, 2), 0.4);
    Vec Ad(4), Bd(4), scratch(ltisim::lag::zohpair_scratch(2, 2));
    ltisim::lag::zohpair_1(Ad.data(), Bd.data(), A.data(), B.data(), 2, 2, 0.4, scratch.data());
    EXPECT_EQ(p.Ad.values, Ad);
    EXPECT_EQ(p.Bd.values, Bd);
    EXPECT_EQ(p.Bd.rows, 2u);
    EXPECT_EQ(p.Bd.cols, 2u);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Vec bad{1.0, nan, 0.0, 1.0};
    const struct {
        ltisim::MatrixView A, B;
        double h;
        const char *id, *message;
    } cases[] = {
        {{A.data(), 1, 4},
         {B.data(), 1, 1},
         0.4,
         "zohpair:size",
         "argument 1 (A) must be a square matrix: 1 x 4 given"},
        {{A.data(), 2, 2},
         {B.data(), 4, 1},
         0.4,
         "zohpair:size",
         "argument 2 (B) must have as many rows as A (2): 4 x 1 given"},
        {{bad.data(), 2, 2},
         {B.data(), 2, 1},
         0.4,
         "zohpair:value",
         "argument 1 (A) must be finite: A(2,1) = NaN"},
        {{A.data(), 2, 2},
         {B.data(), 2, 1},
         -0.5,
         "zohpair:value",
         "argument 3 (h) must be a positive finite step: -0.5 given"},
    };
    for (const auto &c : cases)
        testsupport::expect_error([&] { ltisim::zohpair(c.A, c.B, c.h); }, c.id, c.message);
}

}  // namespace
