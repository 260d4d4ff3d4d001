// SPDX-License-Identifier: BSD-3-Clause
// Stepped propagation: whole base steps through tables of Ad^k and of the
// accumulated input vectors, then one Euler step over the remainder.
#include "host/mex_api.h"
#include "lagsim/host_interrupt.h"
#include "lagsim/propagation.h"
#include "ltisim/lagsim_routines.h"

using namespace ltisim::host_api;

namespace ltisim::lag {

void fupdate_12(double *dst, const double *Ad, const double *src, int n, double *scratch)
{
    // Row-major Ad . src is the host data of src . Ad.
    matprod_1(dst, Ad, src, n, n, n, n, scratch);
}

void gupdate_1(double *dst, const double *Ad, const double *src, const double *Bd, int n,
               double *scratch)
{
    // src as a 1 x n row times the host data of Ad is Ad . src.
    matprod_1(scratch, src, Ad, 1, n, n, n, scratch + 2 * n);
    matsum(dst, scratch, Bd, n, 1);
}

void rk4(double *X, const double *A, const double *B, const double *Ad, const double *Bd,
         const double *u, double h, const double *t, const double *x0, int n, int N)
{
    if (N <= 0)
        return;
    // The plan of the grid, then the tables it needs: two host blocks.
    Propagation sim(Plant{A, B, Ad, Bd, n}, Grid{t, u, N}, h, host_interrupt);
    void *plan_block = mxCalloc(sim.plan_bytes(), 1);
    sim.plan(plan_block);
    void *run_block = mxCalloc(sim.run_bytes(), 1);
    sim.run(run_block, x0, X, nullptr);
    mxFree(run_block);
    mxFree(plan_block);
}

}  // namespace ltisim::lag
