// SPDX-License-Identifier: BSD-3-Clause
// lagsim's documented routines, namespace ltisim::lag (link
// ltisim::lagsim_core and a host: ltisim::standalone_host, whose mxCalloc,
// mxFree, mexPrintf and mexErrMsgIdAndTxt they call):
//   - the dense row-major matrix kernel and the factorisations;
//   - zero-order-hold discretisation by one Runge-Kutta step;
//   - the stepped propagation rk4 with its table updates, the merge of the
//     sample grid with the delay-shifted grid (resample);
//   - the response driver with a Runge-Kutta remainder step;
//   - the exact zero-order-hold pair by Pade scaling and squaring (its
//     checked form is ltisim::zohpair, ltisim/zohpair.h).
// The checked simulations themselves are ltisim/lagsim.h.
//
// Every routine returns nothing (except det) and writes into memory the
// caller owns; none checks its arguments. Matrices are row-major blocks of
// doubles with the counts passed beside them as int. Host (column-major)
// data passed through unchanged is read by the kernel as its transpose,
// hence:
//   - a vector x (1 x n, left) times the host data of M (n x n, right) is M.x;
//   - the product of host data P (left) and Q (right) is the host data of Q.P.
// (rk4, resample and the response driver take host-layout matrices and
// vectors directly.)
//
// Floating point: every product element is a running sum that starts at +0.0
// and adds separately rounded products over the inner index in ascending
// order; no fused multiply-add, no reassociation. Results are bit-identical
// on every platform.
//
// Scratch comes from the host's mxCalloc, one block per call of a routine,
// freed before it returns. A routine without the suffix _1 obtains its own;
// the _1 variant takes the caller's and allocates nothing.
#pragma once

#include <cstddef>

namespace ltisim::lag {

// ---- Row-major matrix operations -------------------------------------------
// In the element-wise routines dst may be the same array as any operand.

// dst <- src, rows x cols.
void matcopy(double *dst, const double *src, int rows, int cols);
// dst <- src * factor, element by element (factor 0 gives 0 * x: -0.0 for
// negative x, NaN for infinite or NaN x).
void matscalprod(double *dst, const double *src, int rows, int cols, double factor);
// dst <- lhs + rhs.
void matsum(double *dst, const double *lhs, const double *rhs, int rows, int cols);
// dst <- lhs - rhs.
void matsub(double *dst, const double *lhs, const double *rhs, int rows, int cols);

// dst <- lhs . rhs, a lhs_rows x rhs_cols matrix; the inner dimension is
// lhs_cols (rhs_rows is not read). The product is built in scratch first, so
// dst may be lhs or rhs. Allocates a scratch of lhs_rows x rhs_cols doubles.
void matprod(double *dst, const double *lhs, const double *rhs, int lhs_rows, int lhs_cols,
             int rhs_rows, int rhs_cols);
// As matprod, with the caller's scratch of at least lhs_rows x rhs_cols
// doubles, which must overlap neither lhs nor rhs; on return it holds the
// product as well.
void matprod_1(double *dst, const double *lhs, const double *rhs, int lhs_rows, int lhs_cols,
               int rhs_rows, int rhs_cols, double *scratch);

// dst <- identity of order n / zero matrix of order n (every element written).
void eye(double *dst, int n);
void zeros(double *dst, int n);

// mat (rows x cols) <- its transpose (cols x rows). mattrans allocates a
// scratch of rows x cols doubles; mattrans_1 uses the caller's, which must not
// overlap mat and holds the transpose as well on return.
void mattrans(double *mat, int rows, int cols);
void mattrans_1(double *mat, int rows, int cols, double *scratch);

// Prints the matrix with mexPrintf, "%.10f\t" per element, a newline after
// each row and one more at the end.
void disp(const double *src, int rows, int cols);

// ---- Factorisations, inverse and determinant -------------------------------
// Row-major matrices as above. Each routine takes its scratch from mxCalloc
// and frees it before returning (chol_1 takes the caller's instead).

// Determinant of the n x n matrix src by cofactor expansion along the first
// column, rows in ascending order, each term (det(minor) * src(i,0)) * (+-1.0)
// added to a sum from +0.0. 0.0 for n <= 0. Costs O(n!) and one n x n scratch
// per level of recursion: small orders only. src is not written.
double det(int n, const double *src);

// Replaces the n x n matrix mat by its inverse: Gauss-Jordan elimination in
// place with full pivoting (the first largest magnitude in a row-by-row scan
// of the remaining block; a NaN is never chosen), interchanges undone at the
// end. When no remaining element exceeds 2^-53 in magnitude (pivot + 1.0 ==
// 1.0) it returns at once, without any indication, leaving the completed steps
// and their interchanges in mat.
void matinv(double *mat, int n);

// Householder QR of the rows x cols matrix src: q_out <- Q (rows x rows,
// orthogonal), r_out <- R (rows x cols, exactly zero below the diagonal), with
// src = Q.R. Columns are scaled by the largest magnitude met so far in this
// and earlier columns; steps are skipped while that scale is 0, and a step
// whose column is zero from the diagonal down applies no reflection (zero
// diagonal). A diagonal entry is negative where the scaled pivot was positive.
// q_out must overlap neither src nor r_out; r_out may be src.
void qr(double *q_out, double *r_out, const double *src, int rows, int cols);

// Cholesky factor of the n x n symmetric positive-definite src: dst <- the
// upper-triangular U with src = U^T.U. Only the diagonal and upper triangle
// of src are read. A radicand s <= 0 gives the diagonal sqrt(1e-30) = 1e-15
// and the factorisation goes on; a NaN radicand gives a NaN diagonal. dst may
// be src. chol allocates an n x n scratch for the final transposition;
// chol_1 uses the caller's (at least n*n doubles, not overlapping dst), which
// holds U as well on return.
void chol(double *dst, const double *src, int n);
void chol_1(double *dst, const double *src, int n, double *scratch);

// ---- Zero-order-hold discretisation by one RK4 step ------------------------
// For each step size h = hlist[k], k = 0..nh-1, one classical Runge-Kutta step
// of size h on the matrix equation started from the identity gives
//   Phi(h)   = I + hA + (hA)^2/2 + (hA)^3/6 + (hA)^4/24     -> Ad + k*n*n
//   Gamma(h) = B.J with J = h (I + hA/2 + (hA)^2/6 + (hA)^3/24) -> Bd + k*n
// (g[j] = sum over l ascending of B[l] J(l, j)). A is row-major n x n; read
// column-major, the blocks are the pair of the host matrix A itself. Each
// block depends only on A, B and its own h; nothing outside the nh blocks is
// written; A, B and hlist are only read. Weighted sum ((K1 + 2K2) + 2K3) + K4
// times the quotient h / 6.0.
// c2d_det1 integrates the 2n x 2n augmented matrix [[A, I], [0, 0]];
// c2d_det integrates the two n x n blocks directly (a quarter of the work).
// For finite data the two agree bit for bit.
void c2d_det1(double *Ad, double *Bd, const double *A, const double *B, const double *hlist, int n,
              int nh);
void c2d_det(double *Ad, double *Bd, const double *A, const double *B, const double *hlist, int n,
             int nh);

// ---- Response driver with RK4 remainder step -------------------------------
// Host-layout matrices and vectors, as for rk4.

// As rk4, but each interval takes its whole base steps and then one classical
// Runge-Kutta step of (A, B), u[i] held, over the remainder; a remainder below
// 1e-6 is merged with the last whole step (count - 1, remainder + h).
// An interval i equal to the next entry of the reset list resets[0..nresets)
// starts from the zero state (the running stage vector scaled by 0.0) instead
// of column i; the list is read in order and never past nresets.
// An interval whose corrected count would be negative (shorter than
// min(h, 1e-6), or decreasing), whose count is out of int range, or any
// interval when h is not positive and finite, gets no whole step and one
// Runge-Kutta step over the whole interval.
// X (n x N) must overlap no input; u[N-1] is not read.
void local_rk4(double *X, const double *A, const double *B, const double *Ad, const double *Bd,
               const double *u, double h, const double *t, const double *x0, int n, int N,
               const int *resets, int nresets);

// Delayed-input response with local_rk4: with tau != 0 (a NaN tau included)
// the grid is merged by resample and every interval that starts at the
// shifted time of an output sample starts from rest; columns first..N-1 of X
// receive the states at their merged points and columns 0..first-1 are left
// as they were. With tau == 0 (either sign) all N columns are filled and only
// interval 0 starts from rest. Raises "Time delay is too large" (from
// resample) before writing X. States only; the applied input is not returned.
void local_response(double *X, const double *A, const double *B, const double *Ad, const double *Bd,
                    const double *u, double h, double tau, const double *t, const double *x0, int n,
                    int N);

// ---- Stepped propagation ---------------------------------------------------

// dst <- src . Ad (n x n host matrices); scratch of at least n*n doubles.
void fupdate_12(double *dst, const double *Ad, const double *src, int n, double *scratch);
// dst <- Ad . src + Bd (vectors of n doubles); scratch of at least 3n doubles,
// overlapping none of dst, src, Bd.
void gupdate_1(double *dst, const double *Ad, const double *src, const double *Bd, int n,
               double *scratch);

// Propagates x' = A x + B u, u held between samples, over the grid t[0..N-1]:
// column j of X (n x N host matrix, overlapping no input) receives the state
// at t[j], starting from x0. Each interval takes trunc(dt/h) whole base steps
// exactly with the discrete pair (Ad, Bd), through tables of Ad^k and of the
// accumulated input vectors kept for the counts k that occur in the grid,
// then one explicit Euler step of (A, B) over the remainder:
//     X(:, i+1) = (F_k X(:, i) + G_k u[i]) + rem (A y + B u[i]),  y the first sum.
// u[N-1] is not read. Takes two blocks of host scratch (the plan of the grid,
// then the tables) and frees them.
// Meant for h > 0 and finite and finite times; an interval whose dt/h lies
// outside (-1, 2^31) gets no whole step and an Euler step over all of it.
void rk4(double *X, const double *A, const double *B, const double *Ad, const double *Bd,
         const double *u, double h, const double *t, const double *x0, int n, int N);

// ---- Sample-grid merge for the input delay ---------------------------------

// Absolute time tolerance under which a shifted time and a sample time are
// one merged point.
constexpr double merge_tolerance = 1e-6;

// Merges the sample times t[0..N-1] with the shifted output times t[i] - tau,
// i >= first, where first is the first sample with t[first] >= tau. Writes
// first, count, um/tm[0..count) (input held from each merged point on, merged
// time) and pick[0..N-first) (merged index of output sample first + i).
// Raises "Time delay is too large" when no sample time reaches tau.
// Meant for t non-decreasing, tau > 0 and t[first] - tau not earlier than
// t[0] by more than merge_tolerance; um and tm hold 2N doubles, pick N.
// Outside those conditions it still reads only t[0..N-1] and u[0..N-1] and
// writes at most 2N points: a shifted time before t[0] holds u[0], and once
// the sample times run out the remaining shifted times follow in order,
// holding u[N-1].
void resample(double *um, double *tm, int *pick, int *first, int *count, const double *u,
              double tau, const double *t, int N);

// ---- Exact zero-order-hold pair ---------------------------------------------
// The exact zero-order-hold pair of x' = A x + B u for one step h:
//
//     Ad = expm(A h),   Bd = integral of expm(A s) B ds over s = 0..h,
//
// the top rows of expm(M) for the augmented matrix M = [A B; 0 0] h, by
// scaling and squaring with a diagonal Pade approximant in a fixed order of
// operations: the same bits on every compiler, flag set and processor.
//
// Typical usage (n states, m inputs, column-major arrays):
//     std::vector<double> scratch(ltisim::lag::zohpair_scratch(n, m));
//     ltisim::lag::zohpair_1(Ad, Bd, A, B, n, m, h, scratch.data());

// Doubles of scratch zohpair_1 needs for n states and m inputs (n, m >= 0);
// SIZE_MAX when that count does not fit in size_t.
std::size_t zohpair_scratch(int n, int m);

// Ad (n x n) and Bd (n x m), column-major, from A (n x n) and B (n x m),
// column-major, and the step h. Writes every element of Ad and Bd and
// nothing else; A and B are only read. scratch holds zohpair_scratch(n, m)
// doubles owned by the caller (its contents on entry do not matter; on
// return they are unspecified). No array may overlap another. Allocates
// nothing and calls no host.
//
// The caller checks the preconditions: n >= 0, m >= 0, h positive and
// finite, A and B finite.
//
// Method (lagsim/zohpair.cpp): the Pade degree 3, 5, 7, 9 or 13 and the
// number s of squarings follow from ||A h||_1 by fixed thresholds; every
// product element is a running sum from +0.0 in ascending inner index; the
// solve is LU with partial pivoting. Ad depends on A and h alone, and Bd is
// linear in B to the bit: B times a power of two gives Bd times the same
// power, barring overflow and underflow. A = 0 gives Ad = I, Bd = B h, and
// the double integrator [0 1; 0 0], [0; 1] gives [1 h; 0 1], [h^2/2; h],
// exactly where those are doubles.
//
// Accuracy, measured against 40-digit references on random matrices (n up
// to 10, m up to 3), as the relative error in the 1-norm of each of Ad and
// Bd, in units of 2^-52: at most 0.6 (Ad) and 1.5 (Bd) for ||A h||_1 below
// 0.3, 1.7 up to 2, 12 up to 5.4; it grows with the squarings, to about 100
// at ||A h||_1 = 50, as for any scaling and squaring method.
void zohpair_1(double *Ad, double *Bd, const double *A, const double *B, int n, int m, double h,
               double *scratch);

}  // namespace ltisim::lag
