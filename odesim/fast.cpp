// SPDX-License-Identifier: BSD-3-Clause
// The sweep's working memory, the plan object (odesim/plan.h) and the table
// of kernels of each instruction set.
#include <cstddef>
#include <initializer_list>

#include "common/padded.h"
#include "common/pool.h"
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

namespace ltisim::ode {

Ensemble::Ensemble(const System &s, const Samples &in, int method, const Paging &paged, int K,
                   int threads, const ltisim::Interrupt &stop)
    : s_(s), in_(in), method_(method), paged_(paged), K_(K),
      threads_(ltisim::Team(threads, stop).threads()), stop_(stop)
{
    if (threads_ > K_)
        threads_ = K_ > 0 ? K_ : 1;
    thread_bytes_ = (Sweep(s_, in_, method_, stop_).bytes() + 63) / 64 * 64;
}

std::size_t Ensemble::bytes() const { return thread_bytes_ * static_cast<std::size_t>(threads_); }

System Ensemble::page_system(int k) const
{
    const std::ptrdiff_t n = s_.n, m = s_.m, p = s_.p;
    System s = s_;
    if (paged_.A)
        s.A += k * n * n;
    if (paged_.B)
        s.B += k * n * m;
    if (paged_.C)
        s.C += k * p * n;
    if (paged_.D)
        s.D += k * p * m;
    return s;
}

void Ensemble::run(void *block, const double *x0, double *y, double *x)
{
    const std::ptrdiff_t n = s_.n, m = s_.m, p = s_.p, L = in_.L;
    ltisim::Team team(threads_, stop_);
    team.run(K_, [&](int k, int thread, const ltisim::Interrupt &stop) {
        Samples in = in_;
        if (paged_.u)
            in.u += k * L * m;
        Sweep sweep(page_system(k), in, method_, stop);
        sweep.run(static_cast<unsigned char *>(block) + thread_bytes_ * thread,
                  paged_.x0 ? x0 + k * n : x0, y + k * L * p, x != nullptr ? x + k * L * n : x);
    });
}

}  // namespace ltisim::ode
