// lagsim: simulation of a single-input plant x' = A x + B u whose input acts
// after a time delay, and the dense matrix kernel it is built on.
//
// Every routine returns nothing (except det) and writes into memory the
// caller owns; none checks its arguments: that is the entry point's job.
// Matrices are row-major blocks of doubles with the counts passed beside
// them as int. Host (column-major) data passed through unchanged is read by
// the kernel as its transpose, hence:
//   - a vector x (1 x n, left) times the host data of M (n x n, right) is M.x;
//   - the product of host data P (left) and Q (right) is the host data of Q.P.
//
// Floating point: every product element is a running sum that starts at +0.0
// and adds separately rounded products over the inner index in ascending
// order; no fused multiply-add, no reassociation. Results are bit-identical
// on every platform.
//
// Scratch comes from mxCalloc. A routine without the suffix _1 obtains and
// frees its own; the _1 variant takes the caller's and allocates nothing.
#pragma once

#include "host/mex_api.h"

namespace lagsim {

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

// ---- Stepped propagation ---------------------------------------------------
// Matrices here are host (column-major) n x n matrices, vectors n doubles.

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
// accumulated input vectors, then one explicit Euler step of (A, B) over the
// remainder. u[N-1] is not read.
// Caller guarantees: h > 0 and finite, finite times, every dt/h in
// (-1, 2^31) so that every step count indexes the tables.
void rk4(double *X, const double *A, const double *B, const double *Ad, const double *Bd,
         const double *u, double h, const double *t, const double *x0, int n, int N);

// ---- Sample-grid merge for the input delay ---------------------------------

// Absolute time tolerance under which a shifted time and a sample time are
// one merged point.
constexpr double merge_tolerance = 1e-6;

// Index of the first sample time t[i] >= tau, or N when there is none (a NaN
// time never qualifies, a NaN tau lets none qualify).
int first_delayed(const double *t, int N, double tau);

// Merges the sample times t[0..N-1] with the shifted output times t[i] - tau,
// i >= first, where first is the first sample with t[first] >= tau. Writes
// first, count, um/tm[0..count) (input held from each merged point on, merged
// time) and pick[0..N-first) (merged index of output sample first + i).
// Raises "Time delay is too large" when no sample time reaches tau.
// Caller guarantees: t non-decreasing, tau > 0, t[first] - tau not earlier
// than t[0] by more than merge_tolerance; um and tm hold 2N doubles, pick N.
void resample(double *um, double *tm, int *pick, int *first, int *count, const double *u,
              double tau, const double *t, int N);

// ---- Propagation tables, shared by rk4 and local_rk4 -----------------------

// Fills the power table F (F_k = Ad^k, an n x n host matrix at k*n*n) and the
// input table G (G_k = Ad^0 Bd + ... + Ad^(k-1) Bd, n doubles at k*n) for
// k = 0..kmax: F_1 and G_1 are copies of Ad and Bd, each later entry is
// fupdate_12 / gupdate_1 of the previous one (repeated multiplication by Ad,
// never squaring), then F_0 <- I and G_0 <- G_0 * 0.0. G_0 must hold finite
// values on entry (a fresh mxCalloc block). scratch: at least max(n*n, 3n)
// doubles, overlapping neither table.
void build_tables(double *F, double *G, const double *Ad, const double *Bd, int n, int kmax,
                  double *scratch);

// The close of a classical Runge-Kutta step over a rows x cols state y with
// slopes K1..K4 (each already times the step, or with f = step / 2 to be
// doubled here): K2 and K3 are doubled in place, d <- K1 + K2 + K3 + K4 in
// that order, d <- d * (f / 6.0), y <- y + d. f is the stage factor after its
// doubling, so f / 6.0 is step / 6.0 formed as a quotient.
void rk4_close(double *y, double *d, const double *K1, double *K2, double *K3, const double *K4,
               int rows, int cols, double f);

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
void c2d_det1(double *Ad, double *Bd, const double *A, const double *B, const double *hlist,
              int n, int nh);
void c2d_det(double *Ad, double *Bd, const double *A, const double *B, const double *hlist,
             int n, int nh);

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
void local_response(double *X, const double *A, const double *B, const double *Ad,
                    const double *Bd, const double *u, double h, double tau, const double *t,
                    const double *x0, int n, int N);

// ---- Entry point -----------------------------------------------------------

// The plug-in's mexFunction:
//   [X, U] = lagsim(A, B, Ad, Bd, h, u, t, tau, x0)   delayed-input simulation
//   X = lagsim(A1, B1, A2, B2, u, x0)                 two-stage recurrence
// Any count of arguments but nine (six or more) selects the second form.
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

}  // namespace lagsim
