// SPDX-License-Identifier: BSD-3-Clause
// The sweep's working memory, the plan object (odesim/plan.h) and the table
// of kernels of each instruction set.
#include <cstddef>
#include <initializer_list>

#include "common/padded.h"
#include "odesim/kernels.h"
#include "odesim/plan.h"

namespace ltisim::ode {

void place(ltisim::Layout &l, FastWork &w, int n, int m, int p, bool registers)
{
    const long long N = n, M = m, P = p;
    if (registers) {
        w.A = l.take<double>(ltisim::padded_rows(n) * N);
        w.B = l.take<double>(ltisim::padded_rows(n) * M);
        w.C = l.take<double>(ltisim::padded_rows(p) * N);
        w.D = l.take<double>(ltisim::padded_rows(p) * M);
    } else {
        for (double **v : {&w.xa, &w.xb, &w.Ax, &w.Bu0, &w.Bum, &w.Bu1, &w.k1, &w.k2, &w.k3})
            *v = l.take<double>(N);
        w.Du = l.take<double>(P);
    }
    w.um = l.take<double>(M);
}

Sweep::Sweep(const System &s, const Samples &in, int method, const ltisim::Interrupt &stop)
    : s_(s), in_(in), method_(method), stop_(stop), k_(kernels())
{}

void Sweep::lay(ltisim::Layout &l) { place(l, work_, s_.n, s_.m, s_.p, k_.registers(s_.n)); }

std::size_t Sweep::bytes() const
{
    Sweep copy = *this;
    return ltisim::measure([&](ltisim::Layout &l) { copy.lay(l); });
}

void Sweep::run(void *block, const double *x0, double *y, double *x)
{
    ltisim::carve(block, [&](ltisim::Layout &l) { lay(l); });
    if (k_.registers(s_.n)) {
        ltisim::pad_rows(work_.A, s_.A, s_.n, s_.n);
        ltisim::pad_rows(work_.B, s_.B, s_.n, s_.m);
        ltisim::pad_rows(work_.C, s_.C, s_.p, s_.n);
        ltisim::pad_rows(work_.D, s_.D, s_.p, s_.m);
    }
    k_.sweep(s_, in_, x0, method_, y, x, work_, stop_);
}

}  // namespace ltisim::ode
