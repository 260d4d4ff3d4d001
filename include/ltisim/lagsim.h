// SPDX-License-Identifier: BSD-3-Clause
// lagsim from C++: a single-input plant x' = A x + B u whose input acts after
// a delay tau, and the two-stage recurrence, checked as the plug-in checks
// them and computed to the same bits. Needs no host: link ltisim::lagsim_core.
//
//     const ltisim::Matrix A(1, 1, {-1.0}), Ad(1, 1, {0.6065306597126334});
//     const std::vector<double> B{1.0}, Bd{0.3934693402873666}, x0{0.0};
//     const std::vector<double> u(5, 1.0), t{0, 1, 2, 3, 4};
//     ltisim::LagsimResult r = ltisim::lagsim(A, B, Ad, Bd, 0.5, u, t, 1.5, x0);
//     // r.X: 1 x 5, 0 0 0.3935 0.7769 0.9179; r.U: 0 0 1 1 1
//
// The simulated system is x'(s) = A x(s) + B u(s) on the input's own time
// axis from x(t[0]) = x0, u[k] held from t[k] to t[k+1]; X(:, k) is the state
// at t[k] - tau for every t[k] >= tau, zero before the first such sample
// (`help lagsim` in GNU Octave has the whole story: how it steps, choosing
// h, the delay, the limits). Vectors (B, Bd, u, t, x0) may be rows or
// columns. A bad call throws ltisim::Error with the plug-in's identifier and
// message; warnings come back with the result. Calls share nothing: any
// number may run at once on different threads.
#pragma once

#include <span>
#include <vector>

#include "ltisim/error.h"
#include "ltisim/matrix.h"
#include "ltisim/options.h"

namespace ltisim {

struct LagsimResult {
    Matrix X;  // n x N: column k the state reported at t[k]
    Matrix U;  // N x 1: the input applied at t[k] (u at t[k] - tau)
    std::vector<Warning> warnings;
};

// [X, U] = lagsim(A, B, Ad, Bd, h, u, t, tau, x0): A and Ad n x n, B, Bd and
// x0 n values, u at least N values, t N sample times; (Ad, Bd) the exact
// zero-order-hold pair of (A, B) for the base step h (ltisim/zohpair.h).
LagsimResult lagsim(MatrixView A, MatrixView B, MatrixView Ad, MatrixView Bd, double h,
                    MatrixView u, MatrixView t, double tau, MatrixView x0,
                    const Options &options = {});

// The same into the caller's memory: X n * N doubles (column-major n x N),
// U N doubles, or empty: then U is not computed. Returns the warnings.
// Spans of another size: ltisim::Error "lagsim:outputs".
std::vector<Warning> lagsim(std::span<double> X, std::span<double> U, MatrixView A, MatrixView B,
                            MatrixView Ad, MatrixView Bd, double h, MatrixView u, MatrixView t,
                            double tau, MatrixView x0, const Options &options = {});

struct RecurrenceResult {
    Matrix X;  // n x N
    std::vector<Warning> warnings;
};

// X = lagsim(A1, B1, A2, B2, u, x0): for k = 0 .. N-1 from z = x0,
// z = A1 z + B1 u[k]; X(:, k) = z; z = A2 z + B2 u[k]. A1, A2 n x n; B1, B2,
// x0 n values; u N samples.
RecurrenceResult lagsim_recurrence(MatrixView A1, MatrixView B1, MatrixView A2, MatrixView B2,
                                   MatrixView u, MatrixView x0, const Options &options = {});
std::vector<Warning> lagsim_recurrence(std::span<double> X, MatrixView A1, MatrixView B1,
                                       MatrixView A2, MatrixView B2, MatrixView u, MatrixView x0,
                                       const Options &options = {});

// ---- Ensembles ----------------------------------------------------------------
// K trajectories in one call: A, B, Ad, Bd, u, x0 may each be a stack of K
// pages (PagesView(data, rows, cols, K)) or one matrix shared by every page
// (a Matrix, MatrixView or vector converts to a shared PagesView); tau is
// shared (PagesView::shared(tau)) or one per page (PagesView::each(taus));
// h and t are shared. Page k of X (n x N x K) and U (N x 1 x K) is, to the
// bit, lagsim() of page k's operands; pages of one delay share one plan of
// the grid, and the pages run on options.threads threads (default: every
// core), with the same results for any count. Paged operands of different
// K: ltisim::Error "lagsim:pages".
struct LagsimPages {
    Pages X;  // n x N x K
    Pages U;  // N x 1 x K
    std::vector<Warning> warnings;
};

LagsimPages lagsim_pages(PagesView A, PagesView B, PagesView Ad, PagesView Bd, double h,
                         PagesView u, MatrixView t, PagesView tau, PagesView x0,
                         const Options &options = {});
// Into the caller's memory: X n * N * K doubles, U N * K or empty.
std::vector<Warning> lagsim_pages(std::span<double> X, std::span<double> U, PagesView A,
                                  PagesView B, PagesView Ad, PagesView Bd, double h, PagesView u,
                                  MatrixView t, PagesView tau, PagesView x0,
                                  const Options &options = {});

// The recurrence of K trajectories: any of A1, B1, A2, B2, u, x0 paged.
struct RecurrencePages {
    Pages X;  // n x N x K
    std::vector<Warning> warnings;
};
RecurrencePages lagsim_recurrence_pages(PagesView A1, PagesView B1, PagesView A2, PagesView B2,
                                        PagesView u, PagesView x0, const Options &options = {});

}  // namespace ltisim
