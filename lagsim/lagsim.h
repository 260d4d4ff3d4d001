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

// ---- Entry point -----------------------------------------------------------

// The plug-in's mexFunction:
//   [X, U] = lagsim(A, B, Ad, Bd, h, u, t, tau, x0)   delayed-input simulation
//   X = lagsim(A1, B1, A2, B2, u, x0)                 two-stage recurrence
// Any count of arguments but nine (six or more) selects the second form.
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

}  // namespace lagsim
