// Delayed-input response with one Runge-Kutta step over each remainder and
// intervals that restart from rest.
#include <cfloat>
#include <climits>
#include <cstddef>

#include "lagsim/lagsim.h"
#include "lagsim/scratch.h"

namespace lagsim {
namespace {

// A remainder below this is merged with the last whole base step.
constexpr double min_remainder = 1e-6;

// Whole base steps and remainder of an interval of length dt: trunc(dt / h)
// steps and dt - steps * h, then a remainder below 1e-6 (NaN excepted) is
// merged with the last whole step.
//
// The tables only hold counts 0..kmax, so a count that would leave that range
// is never used: when the corrected count would be negative (an interval
// shorter than min(h, 1e-6): grids merged for a delay produce these even when
// their own steps are 2e-6 apart; or a decreasing grid), when dt / h is NaN or
// beyond int range, or when h is not a positive finite number, the interval
// gets no whole step and one Runge-Kutta step over its full length dt. For an
// interval shorter than h that is exactly the uncorrected split.
void split_interval(double dt, double h, int *steps, double *rem)
{
    int k = 0;
    double r = dt;
    if (h > 0.0 && h <= DBL_MAX) {
        const double q = dt / h;
        if (q > -1.0 && q < 2147483648.0) {
            k = static_cast<int>(q);
            r = dt - static_cast<double>(k) * h;
            if (r < min_remainder) {
                k = k - 1;
                r = r + h;
            }
            if (k < 0) {
                k = 0;
                r = dt;
            }
        }
    }
    *steps = k;
    *rem = r;
}

}  // namespace

void local_rk4(double *X, const double *A, const double *B, const double *Ad, const double *Bd,
               const double *u, double h, const double *t, const double *x0, int n, int N,
               const int *resets, int nresets)
{
    if (N <= 0)
        return;
    const std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;

    int *steps = take<int>(N);
    double *rem = take<double>(N);
    int kmax = 0;
    for (int i = 0; i + 1 < N; ++i) {
        split_interval(t[i + 1] - t[i], h, &steps[i], &rem[i]);
        if (steps[i] > kmax)
            kmax = steps[i];
    }

    const std::ptrdiff_t entries = static_cast<std::ptrdiff_t>(kmax) + 1;
    double *F = take<double>(entries * nn);
    double *G = take<double>(entries * n);
    double *p = take<double>(n);  // product term
    double *g = take<double>(n);  // scaled input term
    double *d = take<double>(n);  // stage increment
    double *s = take<double>(n);  // start / stage vector, kept across intervals
    double *K = take<double>(4 * static_cast<std::ptrdiff_t>(n));  // slopes K1..K4
    double *scratch = take<double>(20 * nn);
    double *K1 = K, *K2 = K + n, *K3 = K + 2 * n, *K4 = K + 3 * n;

    build_tables(F, G, Ad, Bd, n, kmax, scratch);

    matcopy(X, x0, n, 1);
    int next = 0;  // read position in the reset list
    for (int i = 0; i + 1 < N; ++i) {
        double *y = X + static_cast<std::ptrdiff_t>(i + 1) * n;
        const int k = steps[i];
        // The zero start scales the last stage vector by 0.0, so a non-finite
        // state is not wiped out by a reset.
        if (next < nresets && resets[next] == i) {
            matscalprod(s, s, n, 1, 0.0);
            ++next;
        } else {
            matcopy(s, X + static_cast<std::ptrdiff_t>(i) * n, n, 1);
        }

        // y0 = F_k s + G_k u[i]: k whole base steps.
        matprod_1(p, s, F + k * nn, 1, n, n, n, scratch);
        matscalprod(g, G + static_cast<std::ptrdiff_t>(k) * n, n, 1, u[i]);
        matsum(y, p, g, n, 1);

        // One RK4 step of length rem[i] from y0 (held in y), slopes A s + B u[i].
        matcopy(s, y, n, 1);
        double f = 0.5 * rem[i];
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

    mxFree(scratch);
    mxFree(K);
    mxFree(s);
    mxFree(d);
    mxFree(g);
    mxFree(p);
    mxFree(G);
    mxFree(F);
    mxFree(rem);
    mxFree(steps);
}

void local_response(double *X, const double *A, const double *B, const double *Ad,
                    const double *Bd, const double *u, double h, double tau, const double *t,
                    const double *x0, int n, int N)
{
    const std::ptrdiff_t points = 2 * static_cast<std::ptrdiff_t>(N);
    double *um = take<double>(points);
    double *tm = take<double>(points);
    double *Xm = take<double>(points * n);
    int *pick = take<int>(N);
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

    mxFree(pick);
    mxFree(Xm);
    mxFree(tm);
    mxFree(um);
}

}  // namespace lagsim
