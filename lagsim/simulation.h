// SPDX-License-Identifier: BSD-3-Clause
// lagsim's simulation face: the stepped propagation, the merge of the sample
// grid with the delay-shifted grid, and the plug-in's entry point. Matrices
// here are host (column-major) n x n matrices, vectors n doubles; the
// arithmetic follows the contract of lagsim/library.h (ascending sums from
// +0.0, no fused multiply-add).
#pragma once

#include "host/mex_api.h"

namespace lagsim {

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

// ---- Entry point -----------------------------------------------------------

// The plug-in's mexFunction:
//   [X, U] = lagsim(A, B, Ad, Bd, h, u, t, tau, x0)   delayed-input simulation
//   X = lagsim(A1, B1, A2, B2, u, x0)                 two-stage recurrence
// Any count of arguments but nine (six or more) selects the second form.
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

}  // namespace lagsim
