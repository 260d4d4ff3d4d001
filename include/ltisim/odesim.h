// SPDX-License-Identifier: BSD-3-Clause
// odesim from C++: x' = A x + B u, y = C x + D u for any numbers of states,
// inputs and outputs, one classical Runge-Kutta step per sampling interval,
// the input held (zoh) or linearly interpolated (foh); checked as the
// plug-in checks it and computed to the same bits. Needs no host: link
// ltisim::odesim_core.
//
//     const ltisim::Matrix A(1, 1, {0.0}), B(1, 1, {1.0}), C(1, 1, {1.0}), D(1, 1, {0.0});
//     const ltisim::Matrix u(5, 1, {0, 0.5, 1, 1.5, 2});
//     const std::vector<double> t{0, 0.5, 1, 1.5, 2}, x0{0.0};
//     ltisim::OdesimResult r = ltisim::odesim(A, B, C, D, u, t, x0, ltisim::Hold::foh);
//     // r.y: 0 0.125 0.5 1.125 2
//
// Shapes as the plug-in takes them: A n x n, B n x m, C p x n, D p x m, u
// L x m (row k the input at t[k]), t L values, x0 n values. A bad call throws
// ltisim::Error with the plug-in's identifier and message ("Wrong
// state-space representation." and the rest); warnings come back with the
// result. Calls share nothing: any
// number may run at once on different threads.
#pragma once

#include <span>
#include <vector>

#include "ltisim/error.h"
#include "ltisim/matrix.h"
#include "ltisim/options.h"

namespace ltisim {

enum class Hold { zoh, foh };

struct OdesimResult {
    Matrix y;  // L x p: row k the output at t[k]
    Matrix x;  // L x n: row k the state at t[k] (row 0 x0); empty unless asked for
    std::vector<Warning> warnings;  // odesim:stepSize, odesim:timeOrder
};

// y = odesim(A, B, C, D, u, t, x0, method), and [y, x] with states = true.
OdesimResult odesim(MatrixView A, MatrixView B, MatrixView C, MatrixView D, MatrixView u,
                    std::span<const double> t, std::span<const double> x0, Hold hold = Hold::zoh,
                    bool states = false, const Options &options = {});

// The same into the caller's memory: y L * p doubles (column-major L x p),
// x L * n doubles or empty (then not computed). Returns the warnings. Spans
// of another size: ltisim::Error "odesim:outputs".
std::vector<Warning> odesim(std::span<double> y, std::span<double> x, MatrixView A,
                            MatrixView B, MatrixView C, MatrixView D, MatrixView u,
                            std::span<const double> t, std::span<const double> x0,
                            Hold hold = Hold::zoh, const Options &options = {});

// ---- Ensembles ----------------------------------------------------------------
// K trajectories in one call: any of A, B, C, D, u, x0 may be a stack of K
// pages (PagesView(data, rows, cols, K)) or one matrix shared by every page
// (a Matrix, MatrixView or vector converts to a shared PagesView); x0 holds
// n values per page. Page k of y (L x p x K) and of x (L x n x K) is, to
// the bit, odesim() of page k's operands; the pages run in vector lanes
// and on options.threads threads (common default: every core), with the
// same results for any count. Paged operands of different K:
// ltisim::Error "odesim:pages".
//
//     std::vector<double> a{-1, -2, -3};   // three decay rates
//     ltisim::OdesimPages r = ltisim::odesim_pages(ltisim::PagesView(a.data(), 1, 1, 3),
//                                                  B, C, D, u, t, x0);
//     // r.y.page(k): the response for rate a[k]
struct OdesimPages {
    Pages y;  // L x p x K
    Pages x;  // L x n x K; empty unless asked for
    std::vector<Warning> warnings;
};

OdesimPages odesim_pages(PagesView A, PagesView B, PagesView C, PagesView D, PagesView u,
                         std::span<const double> t, PagesView x0, Hold hold = Hold::zoh,
                         bool states = false, const Options &options = {});

// The same into the caller's memory: y L * p * K doubles, x L * n * K or
// empty (then not computed). Returns the warnings.
std::vector<Warning> odesim_pages(std::span<double> y, std::span<double> x, PagesView A,
                                  PagesView B, PagesView C, PagesView D, PagesView u,
                                  std::span<const double> t, PagesView x0, Hold hold = Hold::zoh,
                                  const Options &options = {});

}  // namespace ltisim
