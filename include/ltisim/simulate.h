// SPDX-License-Identifier: BSD-3-Clause
// The exact response of a linear system with a delay on every input and
// output channel, on any non-decreasing grid:
//
//     x'(s) = A x(s) + B u_d(s),   y(s) = C x(s) + D u_d(s),
//     u_d,j(s) = u_j(s - InputDelay_j),   y(k, i) = y_i(t[k] - OutputDelay_i),
//
// the input given at the sample times t[k], held (zoh) or linear (foh)
// between them and zero before t[0]; x(t[0]) = x0; an output evaluated
// before t[0] is zero. Each sub-interval of the grid merged from the sample
// times and every channel's shifted times (each one rounded operation,
// t[k] + InputDelay_j or t[k] - OutputDelay_i) is crossed with its exact
// transition pair, by the fixed-order Pade scaling and squaring of
// ltisim::zohpair; lengths that are the same double share one pair. So the
// result is exact to rounding and the same bits on every machine. With
// Ts > 0 the model is discrete-time: x(k+1) = A x(k) + B u_d(k), the
// delays whole samples, t reported only. Needs no host: link
// ltisim::simulate_core.
//
//     const ltisim::Matrix A(1, 1, {-1.0}), B(1, 1, {1.0}), C(1, 1, {1.0}), D(1, 1, {0.0});
//     const std::vector<double> t{0, 0.5, 1, 1.5, 2}, delay{0.5};
//     const ltisim::Matrix u(5, 1, {1, 1, 1, 1, 1});
//     ltisim::SimulateResult r = ltisim::simulate(A, B, C, D, u, t, {}, {.input_delay = delay});
//     // r.y(k) = 1 - exp(-(t[k] - 0.5)) for t[k] >= 0.5, 0 before
//
// Shapes: A n x n, B n x m, C p x n, D p x m, u L x m (row k the input at
// t[k]), t L values, x0 n values or none (zeros); each delay none (zeros),
// one for every channel, or one per channel. A bad call throws
// ltisim::Error "ltisim:<kind>" naming the argument, what was expected and
// what was given; warnings (a delay longer than the whole grid:
// "ltisim:delay") come back in the result. Calls share nothing: any number
// may run at once on different threads.
#pragma once

#include <span>
#include <vector>

#include "ltisim/error.h"
#include "ltisim/matrix.h"
#include "ltisim/odesim.h"
#include "ltisim/options.h"

namespace ltisim {

struct SimulateSettings {
    std::span<const double> input_delay;   // none, one, or m values
    std::span<const double> output_delay;  // none, one, or p values
    Hold hold = Hold::zoh;
    double Ts = 0.0;      // > 0: a discrete-time model of this sample time
    bool states = false;  // also the states x
};

struct SimulateResult {
    Matrix y;  // L x p: row k the output at t[k] (its delay applied)
    Matrix x;  // L x n: row k the state at t[k]; empty unless asked for
    std::vector<Warning> warnings;
};

SimulateResult simulate(MatrixView A, MatrixView B, MatrixView C, MatrixView D, MatrixView u,
                        std::span<const double> t, std::span<const double> x0 = {},
                        const SimulateSettings &settings = {}, const Options &options = {});

// ---- Ensembles ----------------------------------------------------------------
// K trajectories in one call: any of A, B, C, D, u, x0 and the delays may be
// a stack of K pages (PagesView(data, rows, cols, K); a delay's page holds
// its one or m (p) values) or shared by every page. Page k of y (L x p x K)
// and of x (L x n x K) is, to the bit, simulate() of page k's operands,
// whatever the thread count (options.threads). Paged operands of different
// K: ltisim::Error "ltisim:pages".
struct SimulatePagesSettings {
    PagesView input_delay;
    PagesView output_delay;
    Hold hold = Hold::zoh;
    double Ts = 0.0;
    bool states = false;
};

struct SimulatePages {
    Pages y;  // L x p x K
    Pages x;  // L x n x K; empty unless asked for
    std::vector<Warning> warnings;
};

SimulatePages simulate_pages(PagesView A, PagesView B, PagesView C, PagesView D, PagesView u,
                             std::span<const double> t, PagesView x0 = {},
                             const SimulatePagesSettings &settings = {},
                             const Options &options = {});

}  // namespace ltisim
