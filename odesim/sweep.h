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

// registers: the kernel keeps the state in registers (odesim/kernels.h).
void place(ltisim::Layout &l, FastWork &w, int n, int m, int p, bool registers);

}  // namespace ltisim::ode
