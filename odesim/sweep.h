// SPDX-License-Identifier: BSD-3-Clause
// The sweep's views and working memory: the system and the samples passed
// as views instead of fourteen positional arguments, and the vectors the
// kernels work in. Internal to the module.
#pragma once

#include "common/layout.h"
#include "ltisim/odesim_routines.h"

namespace ltisim::ode {

// x' = A x + B u, y = C x + D u: A n x n, B n x m, C p x n, D p x m,
// column-major.
struct System {
    const double *A, *B, *C, *D;
    int n, m, p;
};

// The input samples u (L x m, row i at t[i]) and their times t (L values).
struct Samples {
    const double *u, *t;
    int L;
};

// Working memory of the kernels.
struct FastWork {
    // The state in registers: A, B, C, D with their rows padded with zeros
    // to a multiple of four, column by column.
    double *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
    // Through memory: states, products and increments of n doubles each,
    // D u of p doubles.
    double *xa = nullptr, *xb = nullptr, *Ax = nullptr, *Bu0 = nullptr, *Bum = nullptr,
           *Bu1 = nullptr, *k1 = nullptr, *k2 = nullptr, *k3 = nullptr, *Du = nullptr;
    double *um = nullptr;  // m: the midpoint input of foh
};

// A lane group of an ensemble: `lanes` trajectories side by side
// (common/simd/lanes.h), their matrices and initial states interleaved
// (element e of lane l at e * lanes + l), their inputs and outputs where
// each page has them.
struct LaneGroup {
    int lanes = 0;
    const double *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;  // n n, n m, p n, p m
    const double *x0 = nullptr;                                           // n
    const double *const *u = nullptr;  // lane l's L x m inputs at u[l]
    bool shared_u = false;             // every u[l] the same
    double *const *y = nullptr;        // lane l's L x p outputs at y[l]
    double *const *x = nullptr;        // lane l's L x n states at x[l]; null: none kept
};

// registers: the kernel keeps the state in registers (odesim/kernels.h).
void place(ltisim::Layout &l, FastWork &w, int n, int m, int p, bool registers);

}  // namespace ltisim::ode
