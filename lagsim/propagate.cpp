// Stepped propagation: whole base steps through tables of Ad^k and of the
// accumulated input vectors, then one Euler step over the remainder.
#include <cstddef>

#include "lagsim/lagsim.h"
#include "lagsim/scratch.h"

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

void build_tables(double *F, double *G, const double *Ad, const double *Bd, int n, int kmax,
                  double *scratch)
{
    const std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;
    if (kmax >= 1) {
        matcopy(F + nn, Ad, n, n);
        matcopy(G + n, Bd, n, 1);
    }
    for (int k = 1; k < kmax; ++k) {
        fupdate_12(F + (k + 1) * nn, Ad, F + k * nn, n, scratch);
        gupdate_1(G + static_cast<std::ptrdiff_t>(k + 1) * n, Ad,
                  G + static_cast<std::ptrdiff_t>(k) * n, Bd, n, scratch);
    }
    eye(F, n);
    matscalprod(G, G, n, 1, 0.0);
}

void rk4_close(double *y, double *d, const double *K1, double *K2, double *K3, const double *K4,
               int rows, int cols, double f)
{
    matscalprod(K2, K2, rows, cols, 2.0);
    matscalprod(K3, K3, rows, cols, 2.0);
    matcopy(d, K1, rows, cols);
    matsum(d, d, K2, rows, cols);
    matsum(d, d, K3, rows, cols);
    matsum(d, d, K4, rows, cols);
    matscalprod(d, d, rows, cols, f / 6.0);
    matsum(y, y, d, rows, cols);
}

void rk4(double *X, const double *A, const double *B, const double *Ad, const double *Bd,
         const double *u, double h, const double *t, const double *x0, int n, int N)
{
    if (N <= 0)
        return;
    const std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;

    // Whole-step count and remainder of every interval, no tolerance.
    int *steps = take<int>(N);
    double *rem = take(N);
    int kmax = 0;
    for (int i = 0; i + 1 < N; ++i) {
        const double dt = t[i + 1] - t[i];
        steps[i] = static_cast<int>(dt / h);
        rem[i] = dt - static_cast<double>(steps[i]) * h;
        if (steps[i] > kmax)
            kmax = steps[i];
    }

    // F_k = Ad^k at k*n*n, G_k = sum_{i<k} Ad^i Bd at k*n, for k = 0..kmax.
    const std::ptrdiff_t entries = static_cast<std::ptrdiff_t>(kmax) + 1;
    double *F = take(entries * nn);
    double *G = take(entries * n);
    double *p = take(n);  // product term
    double *g = take(n);  // scaled input term
    double *s = take(n);  // copy of the state
    double *e = take(n);  // derivative
    double *d = take(n);  // scaled derivative
    double *scratch = take(20 * nn);

    build_tables(F, G, Ad, Bd, n, kmax, scratch);

    matcopy(X, x0, n, 1);
    for (int i = 0; i + 1 < N; ++i) {
        const double *x = X + static_cast<std::ptrdiff_t>(i) * n;
        double *y = X + static_cast<std::ptrdiff_t>(i + 1) * n;
        const int k = steps[i];
        // y = (F_k x + G_k u[i]) + rem[i] (A y + B u[i]), in that order.
        matprod_1(p, x, F + k * nn, 1, n, n, n, scratch);
        matscalprod(g, G + static_cast<std::ptrdiff_t>(k) * n, n, 1, u[i]);
        matsum(y, p, g, n, 1);
        matcopy(s, y, n, 1);
        matprod_1(p, s, A, 1, n, n, n, scratch);
        matscalprod(g, B, n, 1, u[i]);
        matsum(e, p, g, n, 1);
        matscalprod(d, e, n, 1, rem[i]);
        matsum(y, y, d, n, 1);
    }

    mxFree(scratch);
    mxFree(d);
    mxFree(e);
    mxFree(s);
    mxFree(g);
    mxFree(p);
    mxFree(G);
    mxFree(F);
    mxFree(rem);
    mxFree(steps);
}

}  // namespace lagsim
