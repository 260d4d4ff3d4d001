// SPDX-License-Identifier: BSD-3-Clause
// Zero-order-hold discretisation of x' = A x + B u by one classical RK4 step
// of the matrix equation Y' = M Y, Y(0) = I, per step size.
#include <cstddef>

#include "common/layout.h"
#include "host/mex_api.h"
#include "lagsim/rk4_close.h"
#include "ltisim/lagsim_routines.h"

using namespace ltisim::host_api;

namespace ltisim::lag {
namespace {

// g = B.J (1 x n times n x n) into block k of Bd, Phi into block k of Ad.
void store_block(double *Ad, double *Bd, const double *B, const double *Phi, const double *J, int n,
                 int k, double *scratch)
{
    matprod_1(Bd + static_cast<std::ptrdiff_t>(k) * n, B, J, 1, n, n, n, scratch);
    matcopy(Ad + static_cast<std::ptrdiff_t>(k) * n * n, Phi, n, n);
}

}  // namespace

void c2d_det1(double *Ad, double *Bd, const double *A, const double *B, const double *hlist, int n,
              int nh)
{
    if (nh <= 0)
        return;
    const int m = 2 * n;  // order of the augmented system
    const std::ptrdiff_t mm = static_cast<std::ptrdiff_t>(m) * m;
    const std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;
    double *M, *Y, *S, *K, *D, *P, *Phi, *J;
    const auto lay = [&](ltisim::Layout &l) {
        M = l.take<double>(mm);
        Y = l.take<double>(mm);
        S = l.take<double>(mm);
        K = l.take<double>(4 * mm);
        D = l.take<double>(mm);
        P = l.take<double>(mm);  // product scratch
        Phi = l.take<double>(nn);
        J = l.take<double>(nn);
    };
    void *block = mxCalloc(ltisim::measure(lay), 1);
    ltisim::carve(block, lay);
    double *K1 = K, *K2 = K + mm, *K3 = K + 2 * mm, *K4 = K + 3 * mm;

    // M = [[A, I], [0, 0]].
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            M[i * m + j] = A[i * n + j];
            M[i * m + n + j] = i == j ? 1.0 : 0.0;
        }

    for (int k = 0; k < nh; ++k) {
        double f = 0.5 * hlist[k];
        zeros(D, m);
        eye(Y, m);
        eye(S, m);
        matprod_1(K1, M, S, m, m, m, m, P);
        matscalprod(D, K1, m, m, f);
        matsum(S, Y, D, m, m);
        matprod_1(K2, M, S, m, m, m, m, P);
        matscalprod(D, K2, m, m, f);
        matsum(S, Y, D, m, m);
        matprod_1(K3, M, S, m, m, m, m, P);
        f = f + f;
        matscalprod(D, K3, m, m, f);
        matsum(S, Y, D, m, m);
        matprod_1(K4, M, S, m, m, m, m, P);
        // Y <- Y + ((K1 + 2 K2) + 2 K3) + K4) (h / 6.0).
        rk4_close(Y, D, K1, K2, K3, K4, m, m, f);

        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                Phi[i * n + j] = Y[i * m + j];
                J[i * n + j] = Y[i * m + n + j];
            }
        store_block(Ad, Bd, B, Phi, J, n, k, P);
    }

    mxFree(block);
}

void c2d_det(double *Ad, double *Bd, const double *A, const double *B, const double *hlist, int n,
             int nh)
{
    if (nh <= 0)
        return;
    // Y and S hold four n x n blocks: Phi, J, Z (zero) and E (identity), the
    // upper and lower halves of the augmented state. Only Phi and J change:
    // their slopes are A.Phi and A.J + E.
    const std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;
    double *Y, *S, *K, *D, *P, *Phi, *J;
    const auto lay = [&](ltisim::Layout &l) {
        Y = l.take<double>(4 * nn);
        S = l.take<double>(4 * nn);
        K = l.take<double>(8 * nn);  // slope i: [Phi, J] at (i - 1) * 2nn
        D = l.take<double>(4 * nn);
        P = l.take<double>(nn);  // product scratch
        Phi = l.take<double>(nn);
        J = l.take<double>(nn);
    };
    void *block = mxCalloc(ltisim::measure(lay), 1);
    ltisim::carve(block, lay);
    double *SE = S + 3 * nn;

    for (int k = 0; k < nh; ++k) {
        double f = 0.5 * hlist[k];
        zeros(D, 2 * n);
        eye(Y, n);
        zeros(Y + nn, n);
        zeros(Y + 2 * nn, n);
        eye(Y + 3 * nn, n);
        matcopy(S, Y, 4 * n, n);
        for (int stage = 0; stage < 4; ++stage) {
            double *Ki = K + stage * 2 * nn;
            matprod_1(Ki, A, S, n, n, n, n, P);
            matprod_1(Ki + nn, A, S + nn, n, n, n, n, P);
            matsum(Ki + nn, Ki + nn, SE, n, n);
            if (stage == 2)
                f = f + f;
            if (stage < 3) {
                matscalprod(D, Ki, 2 * n, n, f);
                matsum(S, Y, D, 4 * n, n);
            }
        }
        double *K1 = K, *K2 = K + 2 * nn, *K3 = K + 4 * nn, *K4 = K + 6 * nn;
        rk4_close(Y, D, K1, K2, K3, K4, 2 * n, n, f);  // the first two blocks

        matcopy(Phi, Y, n, n);
        matcopy(J, Y + nn, n, n);
        store_block(Ad, Bd, B, Phi, J, n, k, P);
    }

    mxFree(block);
}

}  // namespace ltisim::lag
