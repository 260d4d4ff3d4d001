// SPDX-License-Identifier: BSD-3-Clause
// rksweep, the documented sweep, on the kernels the entry point runs: the
// memory kernel of the set a call runs on, in the fifteen working vectors the
// caller gives (it needs eleven of them). The same bits as the plug-in on
// every set; not interruptible, and allocating nothing.
#include "odesim/kernels.h"

namespace ltisim::ode {

namespace {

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

}  // namespace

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

void rksweep(const double *A, const double *B, const double *C, const double *D, const double *u,
             const double *t, const double *x0, int n, int m, int p, int L, int method, double *y,
             const rkwork &work)
{
    // The memory kernel's vectors in rkwork's: its running state in work.x,
    // where it ends.
    FastWork w;
    w.xa = work.x;
    w.xb = work.xi;
    w.Ax = work.Ax;
    w.Bu0 = work.Bu;
    w.Bum = work.k4;
    w.Bu1 = work.ksum;
    w.k1 = work.k1;
    w.k2 = work.k2;
    w.k3 = work.k3;
    w.Du = work.Du;
    w.um = work.umid;
    const ltisim::Interrupt never;
    kernels().sweep_through_memory(System{A, B, C, D, n, m, p}, Samples{u, t, L}, x0, method, y,
                                   nullptr, w, never);
}

}  // namespace ltisim::ode
