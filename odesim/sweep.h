// SPDX-License-Identifier: BSD-3-Clause
// The sweep as the entry point runs it: the system and the samples passed as
// views instead of fourteen positional arguments. Internal to the module.
#pragma once

#include "common/layout.h"
#include "odesim/odesim.h"

namespace odesim {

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

// Lays out the fifteen working vectors of rkwork.
void place(ltisim::Layout &l, rkwork &w, int n, int m, int p);

// rksweep on views; method 0 is zoh, any other value foh.
void sweep(const System &s, const Samples &in, const double *x0, int method, double *y,
           const rkwork &w);

}  // namespace odesim
