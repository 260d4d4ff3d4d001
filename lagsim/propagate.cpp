// SPDX-License-Identifier: BSD-3-Clause
// Stepped propagation: whole base steps through tables of Ad^k and of the
// accumulated input vectors, then one Euler step over the remainder.
#include "common/layout.h"
#include "lagsim/library.h"
#include "lagsim/plan.h"
#include "lagsim/simulation.h"

namespace lagsim {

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
    Steps steps;
    const auto lay_plan = [&](ltisim::Layout &l) { place(l, steps, N - 1); };
    void *plan_block = mxCalloc(ltisim::measure(lay_plan), 1);
    ltisim::carve(plan_block, lay_plan);
    plan_grid(steps, t, N, h);

    Tables tables;
    PropagationWork work;
    const auto lay_run = [&](ltisim::Layout &l) {
        place(l, tables, steps, n);
        place(l, work, n, false);
    };
    void *run_block = mxCalloc(ltisim::measure(lay_run), 1);
    ltisim::carve(run_block, lay_run);

    const Plant plant{A, B, Ad, Bd, n};
    const ltisim::simd::Isa isa = ltisim::simd::choose();
    build_tables(steps, plant, tables, isa);
    prepare(work, plant, u, steps.intervals);
    propagate(steps, plant, tables, u, x0, Trajectory{X}, work, isa);
    mxFree(run_block);
    mxFree(plan_block);
}

}  // namespace lagsim
