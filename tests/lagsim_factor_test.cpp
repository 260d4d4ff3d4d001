// SPDX-License-Identifier: BSD-3-Clause
// Determinant, inverse, QR and Cholesky: the worked examples, the decisions
// on degenerate input, properties on random matrices, scratch accounting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "host/standalone.h"
#include "ltisim/lagsim_routines.h"
#include "tests/reference/lagsim.h"

using namespace ltisim::standalone;

namespace {

using Vec = std::vector<double>;
constexpr double sentinel = 1234.5;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Row-major product of an r x k and a k x c matrix (test arithmetic only).
Vec mul(const Vec &P, const Vec &Q, int r, int k, int c)
{
    Vec out(static_cast<std::size_t>(r) * c, 0.0);
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            for (int l = 0; l < k; ++l)
                out[i * c + j] += P[i * k + l] * Q[l * c + j];
    return out;
}

Vec transpose(const Vec &P, int r, int c)
{
    Vec out(P.size());
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            out[j * r + i] = P[i * c + j];
    return out;
}

Vec identity(int n)
{
    Vec I(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        I[i * n + i] = 1.0;
    return I;
}

void expect_near(const Vec &got, const Vec &want, double tol, const char *what, int trial)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tol) << what << ", trial " << trial << ", element " << i;
}

// ---- det ---------------------------------------------------------------------

double run_det(int n, const Vec &src)
{
    ltisim::standalone::Scope scope;
    const double value = ltisim::lag::det(n, src.data());
    EXPECT_EQ(scope.live(), 0u) << "det must free the scratch of every level";
    EXPECT_EQ(scope.bad_frees(), 0u);
    return value;
}

TEST(Det, WorkedExamples)
{
    EXPECT_EQ(run_det(1, {-7.5}), -7.5);
    EXPECT_EQ(run_det(2, {1, 2, 3, 4}), -2.0);
    EXPECT_EQ(run_det(3, {2, 0, 0, 0, 3, 0, 0, 0, 4}), 24.0);
    EXPECT_EQ(run_det(3, {1, 2, 3, 4, 5, 6, 7, 8, 10}), -3.0);
    EXPECT_EQ(ref::bits(run_det(0, {})), ref::bits(0.0));
}

TEST(Det, IntegerMatricesMatchTheLeibnizFormula)
{
    // Small integer entries keep every intermediate exact, so the expansion
    // must equal the permutation sum exactly.
    ref::Random rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        const int n = 1 + rng.below(5);
        Vec src(n * n);
        std::vector<long long> a(n * n);
        for (int i = 0; i < n * n; ++i) {
            a[i] = rng.below(19) - 9;
            src[i] = static_cast<double>(a[i]);
        }
        std::vector<int> perm(n);
        std::iota(perm.begin(), perm.end(), 0);
        long long sum = 0;
        do {
            long long term = 1;
            int inversions = 0;
            for (int i = 0; i < n; ++i) {
                term *= a[i * n + perm[i]];
                for (int j = i + 1; j < n; ++j)
                    inversions += perm[j] < perm[i];
            }
            sum += inversions % 2 ? -term : term;
        } while (std::next_permutation(perm.begin(), perm.end()));
        ASSERT_EQ(run_det(n, src), static_cast<double>(sum)) << "trial " << trial;
    }
}

// ---- matinv --------------------------------------------------------------------

Vec run_inv(Vec mat, int n)
{
    ltisim::standalone::Scope scope;
    ltisim::lag::matinv(mat.data(), n);
    EXPECT_EQ(scope.live(), 0u) << "matinv must free its pivot lists";
    EXPECT_EQ(scope.bad_frees(), 0u);
    return mat;
}

TEST(Matinv, WorkedExamples)
{
    // Pivot 7 at (0, 1), then -10/7: [0.6 -0.7; -0.2 0.4] with the roundings of
    // 1/7 and 1/(2 - 24/7).
    EXPECT_EQ(run_inv({4, 7, 2, 6}, 2),
              (Vec{0.6, -0.70000000000000007, -0.19999999999999996, 0.4}));
    EXPECT_EQ(run_inv({3}, 1), (Vec{0.33333333333333331}));
    EXPECT_EQ(run_inv({-8}, 1), (Vec{-0.125}));
    // Singular: step 0 takes the 4 at (1, 1) with both swaps, step 1 finds 0;
    // the partial state stays, nothing undone.
    EXPECT_EQ(run_inv({1, 2, 2, 4}, 2), (Vec{0.25, 0.5, -0.5, 0}));
    // The threshold: 1e-16 + 1.0 == 1.0 (unchanged), 2e-16 + 1.0 != 1.0.
    EXPECT_EQ(run_inv({1e-17}, 1), (Vec{1e-17}));
    EXPECT_EQ(run_inv({1e-16}, 1), (Vec{1e-16}));
    EXPECT_EQ(run_inv({2e-16}, 1), (Vec{5000000000000000.0}));
    // A NaN is never chosen as pivot: nothing above 2^-53 is found.
    EXPECT_TRUE(std::isnan(run_inv({nan}, 1)[0]));
    EXPECT_EQ(run_inv({}, 0), Vec{});
}

TEST(Matinv, ScaledPermutationsInvertExactly)
{
    // One entry +-2^e per row and column: every pivot and product is exact,
    // so the row and column interchanges must be undone exactly.
    ref::Random rng(3);
    for (int trial = 0; trial < 100; ++trial) {
        const int n = 1 + rng.below(6);
        std::vector<int> sigma(n);
        std::iota(sigma.begin(), sigma.end(), 0);
        for (int i = n - 1; i > 0; --i)
            std::swap(sigma[i], sigma[rng.below(i + 1)]);
        Vec A(n * n, 0.0), expected(n * n, 0.0);
        for (int i = 0; i < n; ++i) {
            const double c = std::ldexp(rng.below(2) ? 1.0 : -1.0, rng.below(7) - 3);
            A[i * n + sigma[i]] = c;
            expected[sigma[i] * n + i] = 1.0 / c;
        }
        ASSERT_EQ(run_inv(A, n), expected) << "trial " << trial;
    }
}

TEST(Matinv, RandomMatricesTimesInverseGiveIdentity)
{
    ref::Random rng(8);
    for (int trial = 0; trial < 100; ++trial) {
        const int n = 1 + rng.below(6);
        // Well conditioned, with its large entries off the diagonal so that
        // pivoting swaps rows and columns.
        Vec A(n * n);
        for (double &v : A)
            v = rng.uniform(-1, 1);
        const int shift = rng.below(n);
        for (int i = 0; i < n; ++i)
            A[i * n + (i + shift) % n] += n;
        expect_near(mul(A, run_inv(A, n), n, n, n), identity(n), 1e-12, "A.inv(A)", trial);
    }
}

// ---- qr --------------------------------------------------------------------------

struct QR {
    Vec Q, R;
};

QR run_qr(const Vec &src, int m, int n)
{
    QR out{Vec(static_cast<std::size_t>(m) * m, sentinel),
           Vec(static_cast<std::size_t>(m) * n, sentinel)};
    ltisim::standalone::Scope scope;
    ltisim::lag::qr(out.Q.data(), out.R.data(), src.data(), m, n);
    EXPECT_EQ(scope.live(), 0u) << "qr must free its scratch";
    EXPECT_EQ(scope.bad_frees(), 0u);
    return out;
}

TEST(Qr, WorkedExamples)
{
    struct Case {
        const char *name;
        int m, n;
        Vec src, Q, R;
    };
    const Case cases[] = {
        // The diagonal is -scale * sigma: negative for a positive pivot.
        {"[3]", 1, 1, {3}, {-1}, {-3}},
        {"[-3]", 1, 1, {-3}, {-1}, {3}},
        {"zero matrix", 2, 3, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 0, 0, 0}},
        // Leading zero column: step 0 is skipped, step 1 reflects (0, 1).
        {"zero first column", 2, 2, {0, 1, 0, 1}, {1, 0, 0, -1}, {0, 1, 0, -1}},
        // Column 1 is zero from the diagonal down after step 0 (w = 0): that
        // step reflects nothing; step 2 still runs, with the scale 5.
        {"zero pivot column",
         3,
         3,
         {1, 2, 3, 0, 0, 4, 0, 0, 5},
         {-1, 0, 0, 0, 1, 0, 0, 0, -1},
         {-1, -2, -3, 0, 0, 4, 0, 0, -5}},
    };
    for (const Case &c : cases) {
        const QR out = run_qr(c.src, c.m, c.n);
        EXPECT_EQ(out.Q, c.Q) << c.name;
        EXPECT_EQ(out.R, c.R) << c.name;
    }
    // No rows: nothing is written.
    Vec Q{sentinel}, R{sentinel};
    const Vec src{1, 2};
    ltisim::lag::qr(Q.data(), R.data(), src.data(), 0, 2);
    EXPECT_EQ(Q, Vec{sentinel});
    EXPECT_EQ(R, Vec{sentinel});
}

TEST(Qr, RandomMatricesFactorIntoOrthogonalTimesTriangular)
{
    ref::Random rng(2718);
    for (int trial = 0; trial < 200; ++trial) {
        const int m = 1 + rng.below(6);
        const int n = 1 + rng.below(6);
        Vec src(m * n);
        for (double &v : src)
            v = rng.uniform(-4, 4);
        // Now and then a zero column: leading (skipped while the scale is 0)
        // or later (a step with nothing to reflect).
        if (rng.below(4) == 0) {
            const int j = rng.below(n);
            for (int i = 0; i < m; ++i)
                src[i * n + j] = 0.0;
        }
        const QR out = run_qr(src, m, n);
        for (double v : out.Q)
            ASSERT_FALSE(std::isnan(v)) << "trial " << trial;
        expect_near(mul(out.Q, out.R, m, m, n), src, 1e-12, "Q.R", trial);
        expect_near(mul(transpose(out.Q, m, m), out.Q, m, m, m), identity(m), 1e-13, "Q^T.Q",
                    trial);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < std::min(i, n); ++j)
                ASSERT_EQ(ref::bits(out.R[i * n + j]), ref::bits(0.0)) << "trial " << trial;

        // R may be written over src.
        Vec in_place = src;
        Vec Q(static_cast<std::size_t>(m) * m);
        ltisim::lag::qr(Q.data(), in_place.data(), in_place.data(), m, n);
        ASSERT_EQ(Q, out.Q) << "trial " << trial;
        ASSERT_EQ(in_place, out.R) << "trial " << trial;
    }
}

// ---- chol, chol_1 ------------------------------------------------------------------

Vec run_chol(const Vec &src, int n)
{
    Vec dst(src.size(), sentinel);
    ltisim::standalone::Scope scope;
    ltisim::lag::chol(dst.data(), src.data(), n);
    EXPECT_EQ(scope.live(), 0u) << "chol must free its scratch";
    EXPECT_EQ(scope.bad_frees(), 0u);
    return dst;
}

TEST(Chol, WorkedExamples)
{
    EXPECT_EQ(run_chol({4, 2, 2, 5}, 2), (Vec{2, 1, 0, 2}));
    // Radicand -1 - 1 = -2: the diagonal becomes sqrt(1e-30), the double 1e-15.
    EXPECT_EQ(run_chol({4, 2, 2, -1}, 2), (Vec{2, 1, 0, 1e-15}));
    EXPECT_EQ(run_chol({9}, 1), Vec{3});
    for (double a : {0.0, -0.0, -4.0})
        EXPECT_EQ(run_chol({a}, 1), Vec{1e-15}) << a;
    // A NaN radicand is not replaced: it shows as a NaN diagonal.
    EXPECT_TRUE(std::isnan(run_chol({nan}, 1)[0]));
    const Vec U = run_chol({4, 2, 2, nan}, 2);
    EXPECT_EQ(U[0], 2.0);
    EXPECT_EQ(U[1], 1.0);
    EXPECT_EQ(U[2], 0.0);
    EXPECT_TRUE(std::isnan(U[3]));
    EXPECT_EQ(run_chol({}, 0), Vec{});
}

TEST(Chol, RandomPositiveDefiniteMatrices)
{
    ref::Random rng(1618);
    for (int trial = 0; trial < 150; ++trial) {
        const int n = 1 + rng.below(6);
        Vec M(n * n);
        for (double &v : M)
            v = rng.uniform(-1, 1);
        Vec S = mul(transpose(M, n, n), M, n, n, n);
        for (int i = 0; i < n; ++i)
            S[i * n + i] += 0.5;
        const Vec U = run_chol(S, n);
        expect_near(mul(transpose(U, n, n), U, n, n, n), S, 1e-12, "U^T.U", trial);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                ASSERT_EQ(ref::bits(U[i * n + j]), ref::bits(0.0)) << "trial " << trial;

        // The strict lower triangle of src is never read.
        Vec garbled = S;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j)
                garbled[i * n + j] = rng.below(2) ? nan : rng.uniform(-100, 100);
        ASSERT_EQ(run_chol(garbled, n), U) << "trial " << trial;

        // chol_1: same result, in place, with the caller's scratch holding U
        // too, and nothing allocated.
        Vec in_place = garbled, scratch(n * n, sentinel);
        ltisim::standalone::Scope scope;
        ltisim::lag::chol_1(in_place.data(), in_place.data(), n, scratch.data());
        ASSERT_EQ(scope.taken(), 0u);
        ASSERT_EQ(in_place, U) << "trial " << trial;
        ASSERT_EQ(scratch, U) << "trial " << trial;
    }
}

}  // namespace
