// SPDX-License-Identifier: BSD-3-Clause
// Delayed-input response with one Runge-Kutta step over each remainder and
// intervals that restart from rest.
#include <climits>
#include <cstddef>

#include "common/layout.h"
#include "common/ordered_sums.h"
#include "host/mex_api.h"
#include "lagsim/host_interrupt.h"
#include "lagsim/propagation.h"
#include "lagsim/rk4_close.h"
#include "ltisim/lagsim_routines.h"

using namespace ltisim::host_api;

namespace ltisim::lag {
namespace {

// A remainder below this is merged with the last whole base step.
constexpr double min_remainder = 1e-6;

// The split of local_rk4: a remainder below 1e-6 (NaN excepted) is merged
// with the last whole step, count - 1 and remainder + h.
//
// The tables only hold the counts that occur, so a count that would be
// negative is never used: when the corrected count would be negative (an
// interval shorter than min(h, 1e-6): grids merged for a delay produce these
// even when their own steps are 2e-6 apart; or a decreasing grid) the
// interval gets no whole step and one Runge-Kutta step over its full length
// dt, as it does when dt / h has no split at all (NaN, beyond int range, or
// h not positive and finite). For an interval shorter than h that is exactly
// the uncorrected split.
Split merge_short_remainder(Split s, double dt, double h)
{
    if (!s.ok)
        return s;
    if (s.rem < min_remainder) {
        s.steps = s.steps - 1;
        s.rem = s.rem + h;
    }
    if (s.steps < 0) {
        s.steps = 0;
        s.rem = dt;
    }
    return s;
}

}  // namespace

void local_rk4(double *X, const double *A, const double *B, const double *Ad, const double *Bd,
               const double *u, double h, const double *t, const double *x0, int n, int N,
               const int *resets, int nresets)
{
    if (N <= 0)
        return;

    // The plan of the grid with local_rk4's split, and the tables it needs;
    // then the run's own vectors.
    Propagation sim(Plant{A, B, Ad, Bd, n}, Grid{t, u, N}, h, host_interrupt,
                    PlanOptions{merge_short_remainder});
    void *plan_block = mxCalloc(sim.plan_bytes(), 1);
    sim.plan(plan_block);
    void *table_block = mxCalloc(sim.run_bytes(), 1);
    const Tables &tables = sim.build_tables(table_block);
    const Steps &steps = sim.steps();

    double *p = nullptr, *g = nullptr, *d = nullptr, *s = nullptr, *K = nullptr;
    double *scratch = nullptr;
    const auto lay_run = [&](ltisim::Layout &l) {
        p = l.take<double>(n);        // product term
        g = l.take<double>(n);        // scaled input term
        d = l.take<double>(n);        // stage increment
        s = l.take<double>(n);        // start / stage vector, kept across intervals
        K = l.take<double>(4LL * n);  // slopes K1..K4
        scratch = l.take<double>(n);  // of the 1 x n products
    };
    void *run_block = mxCalloc(ltisim::measure(lay_run), 1);
    ltisim::carve(run_block, lay_run);
    double *K1 = K, *K2 = K + n, *K3 = K + 2 * n, *K4 = K + 3 * n;

    matcopy(X, x0, n, 1);
    int next = 0;  // read position in the reset list
    for (int i = 0; i + 1 < N; ++i) {
        double *y = X + static_cast<std::ptrdiff_t>(i + 1) * n;
        const double *F = tables.entryF(steps.entry(i), n);
        const double *G = tables.entryG(steps.entry(i));
        const double rem = steps.remainder(i);
        // The zero start scales the last stage vector by 0.0, so a non-finite
        // state is not wiped out by a reset.
        if (next < nresets && resets[next] == i) {
            matscalprod(s, s, n, 1, 0.0);
            ++next;
        } else {
            matcopy(s, X + static_cast<std::ptrdiff_t>(i) * n, n, 1);
        }

        // y0 = F_k s + G_k u[i]: k whole base steps (the columns of F_k lie
        // tables.stride apart).
        ordered::sums(
            p, static_cast<std::size_t>(n), s, 1,
            [F, &tables](std::size_t l) { return F + l * tables.stride; },
            static_cast<std::size_t>(n));
        matscalprod(g, G, n, 1, u[i]);
        matsum(y, p, g, n, 1);

        // One RK4 step of length rem from y0 (held in y), slopes A s + B u[i].
        matcopy(s, y, n, 1);
        double f = 0.5 * rem;
        for (int stage = 0; stage < 4; ++stage) {
            double *Kj = K + stage * n;
            matprod_1(p, s, A, 1, n, n, n, scratch);
            matscalprod(g, B, n, 1, u[i]);
            matsum(Kj, p, g, n, 1);
            if (stage == 2)
                f = f + f;
            if (stage < 3) {
                matscalprod(d, Kj, n, 1, f);
                matsum(s, y, d, n, 1);
            }
        }
        // y = y0 + (((K1 + 2 K2) + 2 K3) + K4) (rem / 6.0).
        rk4_close(y, d, K1, K2, K3, K4, n, 1, f);
    }

    mxFree(run_block);
    mxFree(table_block);
    mxFree(plan_block);
}

void local_response(double *X, const double *A, const double *B, const double *Ad, const double *Bd,
                    const double *u, double h, double tau, const double *t, const double *x0, int n,
                    int N)
{
    const std::ptrdiff_t points = 2 * static_cast<std::ptrdiff_t>(N);
    double *um = nullptr, *tm = nullptr, *Xm = nullptr;
    int *pick = nullptr;
    const auto lay = [&](ltisim::Layout &l) {
        um = l.take<double>(points);
        tm = l.take<double>(points);
        Xm = l.take<double>(points * n);
        pick = l.take<int>(N);
    };
    void *block = mxCalloc(ltisim::measure(lay), 1);
    ltisim::carve(block, lay);
    int first = 0;
    int count = points < INT_MAX ? static_cast<int>(points) : INT_MAX;  // 2N, set by the merge

    if (tau != 0.0) {  // a NaN delay counts as not zero
        resample(um, tm, pick, &first, &count, u, tau, t, N);
        // The output index list is the reset list: every interval that starts
        // at the shifted time of an output sample starts from rest.
        local_rk4(Xm, A, B, Ad, Bd, um, h, tm, x0, n, count, pick, N - first);
        for (int i = 0; i < N - first; ++i)
            matcopy(X + static_cast<std::ptrdiff_t>(first + i) * n,
                    Xm + static_cast<std::ptrdiff_t>(pick[i]) * n, n, 1);
    } else {
        count = N;
        for (int i = 0; i < N; ++i) {
            um[i] = u[i];
            tm[i] = t[i];
        }
        // pick is all zeros: interval 0 starts from rest, later ones continue.
        local_rk4(Xm, A, B, Ad, Bd, um, h, tm, x0, n, count, pick, N);
        matcopy(X, Xm, N, n);
    }

    mxFree(block);
}

}  // namespace ltisim::lag
