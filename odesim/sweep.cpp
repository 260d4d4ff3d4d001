// SPDX-License-Identifier: BSD-3-Clause
// The RK4 sweep over the sample grid, written entirely with the vector
// kernel so that the order of every floating-point operation is fixed. The
// kernel's routines are compiled in place (kernel_inline.h): inside
// namespace inlined, prod, sum, scal, divscal, lignetovect and vecttoligne
// are those bodies.
#include "odesim/sweep.h"

#include <cstdint>

#include "odesim/kernel_inline.h"

namespace odesim {

void place(ltisim::Layout &l, rkwork &w, int n, int m, int p)
{
    w.u0 = l.take<double>(m);
    w.umid = l.take<double>(m);
    w.u1 = l.take<double>(m);
    w.x = l.take<double>(n);
    w.xi = l.take<double>(n);
    w.Ax = l.take<double>(n);
    w.Bu = l.take<double>(n);
    w.k1 = l.take<double>(n);
    w.k2 = l.take<double>(n);
    w.k3 = l.take<double>(n);
    w.k4 = l.take<double>(n);
    w.ksum = l.take<double>(n);
    w.Cx = l.take<double>(p);
    w.Du = l.take<double>(p);
    w.yrow = l.take<double>(p);
}

std::size_t work_doubles(int n, int m, int p)
{
    rkwork w;
    const std::size_t bytes = ltisim::measure([&](ltisim::Layout &l) { place(l, w, n, m, p); });
    return (bytes + sizeof(double) - 1) / sizeof(double);
}

rkwork carve_work(double *block, int n, int m, int p)
{
    rkwork w;
    ltisim::carve(block, [&](ltisim::Layout &l) { place(l, w, n, m, p); });
    return w;
}

namespace inlined {
namespace {

void run(const System &sys, const Samples &in, const double *x0, int method, double *y,
         const rkwork &w)
{
    const double *A = sys.A, *B = sys.B, *C = sys.C, *D = sys.D;
    const double *u = in.u, *t = in.t;
    const int n = sys.n, m = sys.m, p = sys.p, L = in.L;
    const auto un = static_cast<std::uint32_t>(n);
    const auto um = static_cast<std::uint32_t>(m);
    const auto up = static_cast<std::uint32_t>(p);
    const auto uL = static_cast<std::uint32_t>(L);

    lignetovect(w.x, x0, 1, un, 0);
    for (int i = 0; i + 1 < L; ++i) {
        const double dt = t[i + 1] - t[i];
        lignetovect(w.xi, w.x, 1, un, 0);
        lignetovect(w.u0, u, uL, um, i);
        if (method == 0) {
            lignetovect(w.u1, u, uL, um, i);
            lignetovect(w.umid, u, uL, um, i);
        } else {
            lignetovect(w.u1, u, uL, um, i + 1);
            sum(w.umid, w.u0, w.u1, um, 1);
            divscal(w.umid, w.umid, um, 1, 2.0);
        }

        // The stage states xi + k1/2, xi + k2/2 and xi + k3 are never formed:
        // A.(xi + k/2) is taken as (A.k)/2 + A.xi, with A.xi formed once.
        // k1 = (B.u0 + A.xi) dt
        prod(w.Bu, B, w.u0, un, um, um, 1);
        prod(w.Ax, A, w.xi, un, un, un, 1);
        sum(w.k1, w.Bu, w.Ax, un, 1);
        scal(w.k1, w.k1, un, 1, dt);
        // k2 = (((A.k1)/2 + A.xi) + B.umid) dt
        prod(w.k2, A, w.k1, un, un, un, 1);
        divscal(w.k2, w.k2, un, 1, 2.0);
        sum(w.k2, w.k2, w.Ax, un, 1);
        prod(w.Bu, B, w.umid, un, um, um, 1);
        sum(w.k2, w.k2, w.Bu, un, 1);
        scal(w.k2, w.k2, un, 1, dt);
        // k3 = (((A.k2)/2 + A.xi) + B.umid) dt
        prod(w.k3, A, w.k2, un, un, un, 1);
        divscal(w.k3, w.k3, un, 1, 2.0);
        sum(w.k3, w.k3, w.Ax, un, 1);
        prod(w.Bu, B, w.umid, un, um, um, 1);
        sum(w.k3, w.k3, w.Bu, un, 1);
        scal(w.k3, w.k3, un, 1, dt);
        // k4 = ((A.k3 + A.xi) + B.u1) dt
        prod(w.k4, A, w.k3, un, un, un, 1);
        sum(w.k4, w.k4, w.Ax, un, 1);
        prod(w.Bu, B, w.u1, un, um, um, 1);
        sum(w.k4, w.k4, w.Bu, un, 1);
        scal(w.k4, w.k4, un, 1, dt);
        // x = xi + (((k1 + 2 k2) + 2 k3) + k4) / 6, a true division by 6
        scal(w.k2, w.k2, un, 1, 2.0);
        scal(w.k3, w.k3, un, 1, 2.0);
        sum(w.ksum, w.k1, w.k2, un, 1);
        sum(w.ksum, w.ksum, w.k3, un, 1);
        sum(w.ksum, w.ksum, w.k4, un, 1);
        divscal(w.ksum, w.ksum, un, 1, 6.0);
        sum(w.x, w.xi, w.ksum, un, 1);

        // Row i pairs the state at t[i] with the input at t[i].
        prod(w.Cx, C, w.xi, up, un, un, 1);
        prod(w.Du, D, w.u0, up, um, um, 1);
        sum(w.yrow, w.Du, w.Cx, up, 1);
        vecttoligne(y, uL, up, i, w.yrow);
    }
    if (L >= 1) {
        lignetovect(w.u0, u, uL, um, L - 1);
        prod(w.Cx, C, w.x, up, un, un, 1);
        prod(w.Du, D, w.u0, up, um, um, 1);
        sum(w.yrow, w.Du, w.Cx, up, 1);
        vecttoligne(y, uL, up, L - 1, w.yrow);
    }
}

}  // namespace
}  // namespace inlined

void sweep(const System &s, const Samples &in, const double *x0, int method, double *y,
           const rkwork &w)
{
    inlined::run(s, in, x0, method, y, w);
}

void rksweep(const double *A, const double *B, const double *C, const double *D,
             const double *u, const double *t, const double *x0, int n, int m, int p, int L,
             int method, double *y, const rkwork &work)
{
    sweep(System{A, B, C, D, n, m, p}, Samples{u, t, L}, x0, method, y, work);
}

}  // namespace odesim
