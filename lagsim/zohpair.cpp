// SPDX-License-Identifier: BSD-3-Clause
// The zero-order-hold pair by scaling and squaring (Higham, "The scaling and
// squaring method for the matrix exponential revisited", SIMAX 26, 2005):
// the diagonal Pade approximant r_d(X) = q_d(X)^-1 p_d(X) of degree
// d = 3, 5, 7, 9 or 13 at X = M / 2^s, squared s times. It is solved for as
// I + q_d(X)^-1 (2 U), U the odd part of p_d(X), which keeps Ad accurate to
// the last bit near I (small steps) and needs no even part in the B columns.
//
// The block structure of M = [A B; 0 0] h (N = n + m rows) is kept
// throughout: every power M^k, k >= 1, has zero bottom rows, and every
// polynomial in M, the approximant and its squares are [F G; 0 c I]. So
// only the top n rows are stored, as n x N column-major blocks [F G] (F
// n x n, then G n x m), and a product of two such matrices has the top rows
//     [F1 F2, F1 G2 + c2 G1].
// Each element of it is the running sum of the full N x N product: from
// +0.0, the terms of F1 and the second factor in ascending inner index, then
// c2 times the element of G1. The terms left out multiply exact zeros of the
// bottom rows, and adding +-0.0 to a running sum from +0.0 (never -0.0)
// changes no bit: the result is that of the full product, for n^2 N
// multiplications instead of N^3.
//
// Fixed rules, each written out below: the 1-norm, the degree and s; the
// polynomial evaluation (Higham's, its sums left to right, highest power
// first); the solve by LU with partial pivoting; the squarings. No library
// function enters but fabs and ldexp, which are exact.
#include "ltisim/lagsim_routines.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/layout.h"
#include "common/ordered_sums.h"

namespace ltisim::lag {
namespace {

// The Pade coefficients of each degree d divided by b_0, so that
//     p_d(x) = sum_j c_j x^j = 1 + x/2 + ...,   q_d(x) = p_d(-x),
// with c_j = b_j / b_0 = (2d - j)! d! / ((2d)! j! (d - j)!) rounded to
// nearest (c_0 = 1 and c_1 = 1/2 are exact). Scaled so, A = 0 gives
// Ad = I and Bd = B h exactly, and the double integrator its exact pair.
constexpr double pade3[] = {0x1p+0, 0x1p-1, 0x1.999999999999ap-4, 0x1.1111111111111p-7};
constexpr double pade5[] = {0x1p+0,
                            0x1p-1,
                            0x1.c71c71c71c71cp-4,
                            0x1.c71c71c71c71cp-7,
                            0x1.0410410410410p-10,
                            0x1.1566abc011567p-15};
constexpr double pade7[] = {0x1p+0,
                            0x1p-1,
                            0x1.d89d89d89d89ep-4,
                            0x1.0690690690690p-6,
                            0x1.7de952f2466a4p-10,
                            0x1.6ea28d118b474p-14,
                            0x1.b287c3a303e2bp-19,
                            0x1.f09b28ba4d955p-25};
constexpr double pade9[] = {0x1p+0,
                            0x1p-1,
                            0x1.e1e1e1e1e1e1ep-4,
                            0x1.1919191919192p-6,
                            0x1.c1c1c1c1c1c1cp-10,
                            0x1.0101010101010p-13,
                            0x1.a5c001a5c001ap-18,
                            0x1.e20001e20001ep-23,
                            0x1.5e8ba44745d2dp-28,
                            0x1.f28db670be53bp-35};
constexpr double pade13[] = {0x1p+0,
                             0x1p-1,
                             0x1.eb851eb851eb8p-4,
                             0x1.2c5f92c5f92c6p-6,
                             0x1.0531b747fa105p-9,
                             0x1.55ed4d05c9af0p-13,
                             0x1.5b5ab7e55f2bap-17,
                             0x1.15e22cb77f562p-21,
                             0x1.5f02bf38a0d89p-26,
                             0x1.5aad6134c4c94p-31,
                             0x1.05070ff78b221p-36,
                             0x1.1cc1e2df80824p-42,
                             0x1.94fcfe65b1145p-49,
                             0x1.1cd3b01a822a6p-56};

// The largest 1-norm of X for which degree d meets the backward error bound
// of unit roundoff 2^-53 (Higham 2005, table 2.3).
constexpr double theta3 = 1.495585217958292e-2;
constexpr double theta5 = 2.539398330063230e-1;
constexpr double theta7 = 9.504178996162932e-1;
constexpr double theta9 = 2.097847961257068e0;
constexpr double theta13 = 5.371920351148152e0;

// Degree 13 is taken at norms up to half theta13 only. theta13 bounds the
// truncation error, not the rounding of p13(X) and q13(X), whose terms
// cancel when X has eigenvalues far to the left: p13(-x) loses about e^x in
// relative accuracy, 200 at theta13. The one squaring more brought the
// largest relative error (1-norm, against 40-digit references) measured on
// 300 stable and oscillating matrices with 1-norms from 2 to theta13 from
// 107 eps to 11 eps (eps = 2^-52); the median went from 1.4 eps to 1.3 eps.
constexpr double theta13_used = 0.5 * theta13;

// The arrays of one call, n x N blocks unless said.
struct Work {
    double *X;   // M / 2^s
    double *X2;  // powers of X
    double *X4;
    double *X6;
    double *W1;  // degree 13: the inner polynomials of U, then of V; degree 9: X^8
    double *W;   // U = X W
    double *U;
    double *V;  // n x n: V, then q_d(X) = V - U, factored
    double *R;  // 2 U, then r_d(X) - I, r_d(X), its squares
};

void place(Layout &l, Work &w, long long nn, long long nN)
{
    w.X = l.take<double>(nN);
    w.X2 = l.take<double>(nN);
    w.X4 = l.take<double>(nN);
    w.X6 = l.take<double>(nN);
    w.W1 = l.take<double>(nN);
    w.W = l.take<double>(nN);
    w.U = l.take<double>(nN);
    w.V = l.take<double>(nn);
    w.R = l.take<double>(nN);
}

// Top rows C (n x cols) of the product of [F1 G1] (lhs) and [F2 G2; 0 c2 I]
// (rhs), cols = n (the F block alone) or N: each element a running sum from
// +0.0 in ascending inner index, then + c2 G1 for the G columns when c2 is
// not 0. C overlaps neither factor.
void product(double *C, const double *lhs, const double *rhs, double c2, int n, int cols)
{
    const std::size_t un = static_cast<std::size_t>(n);
    const auto column = [lhs, un](std::size_t l) { return lhs + l * un; };
    for (int j = 0; j < cols; ++j)
        ordered::sums(C + j * un, un, rhs + j * un, 1, column, un);
    if (c2 != 0.0)
        for (std::size_t k = un * un; k < un * static_cast<std::size_t>(cols); ++k)
            C[k] = C[k] + c2 * lhs[k];
}

// dst <- c P, element by element, over count elements.
void scaled(double *dst, double c, const double *P, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k)
        dst[k] = c * P[k];
}

// dst <- dst + c P.
void add_scaled(double *dst, double c, const double *P, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k)
        dst[k] = dst[k] + c * P[k];
}

// dst <- dst + c I on the diagonal of the leading n x n block.
void add_identity(double *dst, double c, int n)
{
    for (int i = 0; i < n; ++i)
        dst[static_cast<std::size_t>(i) * (static_cast<std::size_t>(n) + 1)] += c;
}

// The 1-norm of the n x cols block P: the largest column sum of magnitudes,
// each sum from +0.0 in ascending row, the first largest kept. 0 for no
// columns; a NaN column is never the largest.
double norm1(const double *P, int n, int cols)
{
    double largest = 0.0;
    for (int j = 0; j < cols; ++j) {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum = sum + std::fabs(P[static_cast<std::size_t>(j) * n + i]);
        if (sum > largest)
            largest = sum;
    }
    return largest;
}

// U (n x N) and V (n x n) of degree d, from the powers of X: with
// p_d(X) = V + U and q_d(X) = V - U,
//   d <= 9:  U = X (c_d X^(d-1) + ... + c_3 X^2 + c_1 I),
//            V = c_(d-1) X^(d-1) + ... + c_2 X^2 + c_0 I;
//   d = 13:  U = X (X^6 (c13 X^6 + c11 X^4 + c9 X^2) + c7 X^6 + c5 X^4 + c3 X^2 + c1 I),
//            V = X^6 (c12 X^6 + c10 X^4 + c8 X^2) + c6 X^6 + c4 X^4 + c2 X^2 + c0 I;
// each sum taken left to right, element by element. V needs the F block
// alone: only 2 U and q_d(X) enter the solve (see zohpair_1).
void polynomials(const Work &w, int degree, int n, int N)
{
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    const std::size_t nN = static_cast<std::size_t>(n) * N;
    product(w.X2, w.X, w.X, 0.0, n, N);
    const double *c;
    if (degree == 13) {
        c = pade13;
        product(w.X4, w.X2, w.X2, 0.0, n, N);
        product(w.X6, w.X4, w.X2, 0.0, n, N);
        scaled(w.W1, c[13], w.X6, nN);
        add_scaled(w.W1, c[11], w.X4, nN);
        add_scaled(w.W1, c[9], w.X2, nN);
        product(w.W, w.X6, w.W1, 0.0, n, N);
        add_scaled(w.W, c[7], w.X6, nN);
        add_scaled(w.W, c[5], w.X4, nN);
        add_scaled(w.W, c[3], w.X2, nN);
        add_identity(w.W, c[1], n);
        scaled(w.W1, c[12], w.X6, nn);
        add_scaled(w.W1, c[10], w.X4, nn);
        add_scaled(w.W1, c[8], w.X2, nn);
        product(w.V, w.X6, w.W1, 0.0, n, n);
        add_scaled(w.V, c[6], w.X6, nn);
        add_scaled(w.V, c[4], w.X4, nn);
        add_scaled(w.V, c[2], w.X2, nn);
        add_identity(w.V, c[0], n);
    } else {
        // The even powers X^2 .. X^(d-1), lowest first.
        const double *powers[4] = {w.X2, w.X4, w.X6, w.X6};
        int count = 1;
        c = pade3;
        if (degree >= 5) {
            c = pade5;
            product(w.X4, w.X2, w.X2, 0.0, n, N);
            count = 2;
        }
        if (degree >= 7) {
            c = pade7;
            product(w.X6, w.X4, w.X2, 0.0, n, N);
            count = 3;
        }
        if (degree == 9) {
            // X^8 = X^4 X^4, in the space of the inner polynomials.
            c = pade9;
            product(w.W1, w.X4, w.X4, 0.0, n, N);
            powers[3] = w.W1;
            count = 4;
        }
        // Highest power first: c_(2k+1) X^(2k) for k = count, then down to k = 1.
        scaled(w.W, c[2 * count + 1], powers[count - 1], nN);
        scaled(w.V, c[2 * count], powers[count - 1], nn);
        for (int k = count - 2; k >= 0; --k) {
            add_scaled(w.W, c[2 * k + 3], powers[k], nN);
            add_scaled(w.V, c[2 * k + 2], powers[k], nn);
        }
        add_identity(w.W, c[1], n);
        add_identity(w.V, c[0], n);
    }
    // U = X W, with W = [. .; 0 c1 I].
    product(w.U, w.X, w.W, c[1], n, N);
}

// Solves Q Y = R in place (Q n x n, R n x N, both column-major): Q <- its
// LU factors with partial pivoting, R <- Y. Column k's pivot is the first
// row, from k down, of largest magnitude (a NaN is never chosen); its row
// is swapped with row k across Q and R; each multiplier is a quotient by
// the pivot. Every element below starts from its value and subtracts its
// terms in the order the elimination makes them (ascending k); in the back
// substitution each element of Y subtracts its terms in the order the
// unknowns are found (descending), and is divided by the pivot last.
void solve(double *Q, double *R, int n, int N)
{
    const std::size_t un = static_cast<std::size_t>(n);
    const auto at = [un](double *P, int i, int j) -> double & {
        return P[static_cast<std::size_t>(j) * un + static_cast<std::size_t>(i)];
    };
    for (int k = 0; k < n; ++k) {
        int p = k;
        double largest = std::fabs(at(Q, k, k));
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(at(Q, i, k)) > largest) {
                largest = std::fabs(at(Q, i, k));
                p = i;
            }
        if (p != k) {
            for (int j = 0; j < n; ++j)
                std::swap(at(Q, k, j), at(Q, p, j));
            for (int j = 0; j < N; ++j)
                std::swap(at(R, k, j), at(R, p, j));
        }
        const double pivot = at(Q, k, k);
        for (int i = k + 1; i < n; ++i)
            at(Q, i, k) = at(Q, i, k) / pivot;
        for (int j = k + 1; j < n; ++j)
            for (int i = k + 1; i < n; ++i)
                at(Q, i, j) = at(Q, i, j) - at(Q, i, k) * at(Q, k, j);
        for (int j = 0; j < N; ++j)
            for (int i = k + 1; i < n; ++i)
                at(R, i, j) = at(R, i, j) - at(Q, i, k) * at(R, k, j);
    }
    for (int j = 0; j < N; ++j)
        for (int k = n - 1; k >= 0; --k) {
            const double y = at(R, k, j) / at(Q, k, k);
            at(R, k, j) = y;
            for (int i = 0; i < k; ++i)
                at(R, i, j) = at(R, i, j) - at(Q, i, k) * y;
        }
}

}  // namespace

std::size_t zohpair_scratch(int n, int m)
{
    const long long nn = static_cast<long long>(n) * n;
    const long long nN = static_cast<long long>(n) * (static_cast<long long>(n) + m);
    Work w;
    const std::size_t bytes = measure([&](Layout &l) { place(l, w, nn, nN); });
    if (bytes == SIZE_MAX)
        return SIZE_MAX;
    return (bytes + sizeof(double) - 1) / sizeof(double);
}

void zohpair_1(double *Ad, double *Bd, const double *A, const double *B, int n, int m, double h,
               double *scratch)
{
    if (n <= 0)
        return;
    const int N = n + m;
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    const std::size_t nm = static_cast<std::size_t>(n) * m;
    const std::size_t nN = nn + nm;
    Work w;
    carve(scratch,
          [&](Layout &l) { place(l, w, static_cast<long long>(nn), static_cast<long long>(nN)); });

    // The top rows of M = [A B; 0 0] h.
    for (std::size_t k = 0; k < nn; ++k)
        w.X[k] = A[k] * h;
    for (std::size_t k = 0; k < nm; ++k)
        w.X[nn + k] = B[k] * h;

    // Degree and squarings from the 1-norm of A h alone: the G block of every
    // power, of the approximant and of its squares is linear in B, so B
    // weighs nothing in the truncation error. The first d in 3, 5, 7, 9 with
    // ||A h||_1 <= theta_d is taken, else d = 13 with the least s >= 0 such
    // that ||A h||_1 / 2^s <= theta13 / 2 (halving is exact). A non-finite
    // norm (A h overflowed) keeps s = 0; the pair is then not finite anyway.
    const double norm = norm1(w.X, n, n);
    int degree = 13;
    int s = 0;
    if (norm <= theta3)
        degree = 3;
    else if (norm <= theta5)
        degree = 5;
    else if (norm <= theta7)
        degree = 7;
    else if (norm <= theta9)
        degree = 9;
    else
        for (double x = norm; x > theta13_used && x <= DBL_MAX; x *= 0.5)
            ++s;

    // X = M / 2^s (exact away from underflow).
    const double down = std::ldexp(1.0, -s);
    for (std::size_t k = 0; k < nN; ++k)
        w.X[k] = w.X[k] * down;

    polynomials(w, degree, n, N);

    // r_d(X) = q_d(X)^-1 p_d(X) = I + q_d(X)^-1 (2 U), as p_d = q_d + 2 U.
    // Solving for r_d(X) - I keeps the rounding of the solve relative to
    // the distance from I, so that Ad near I (a small step) is accurate in
    // its every bit; I is added only after the solve. In blocks, with
    // q_d(X) = [Q1 Q2; 0 I] and U = [U1 U2; 0 0], the top rows of
    // q_d(X)^-1 (2 U) are Q1^-1 [2 U1, 2 U2]: the G block of V (in Q2) is
    // never needed.
    for (std::size_t k = 0; k < nn; ++k)
        w.V[k] = w.V[k] - w.U[k];
    for (std::size_t k = 0; k < nN; ++k)
        w.R[k] = w.U[k] + w.U[k];
    solve(w.V, w.R, n, N);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double &f = w.R[static_cast<std::size_t>(j) * n + i];
            f = f + (i == j ? 1.0 : 0.0);  // (-0.0 becomes +0.0, as in I + Y)
        }

    // s squarings: [F G]^2 = [F F, F G + G], alternating between R and X2.
    double *from = w.R, *to = w.X2;
    for (int k = 0; k < s; ++k) {
        product(to, from, from, 1.0, n, N);
        std::swap(from, to);
    }

    for (std::size_t k = 0; k < nn; ++k)
        Ad[k] = from[k];
    for (std::size_t k = 0; k < nm; ++k)
        Bd[k] = from[nn + k];
}

}  // namespace ltisim::lag
