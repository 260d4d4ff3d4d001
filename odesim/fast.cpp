// SPDX-License-Identifier: BSD-3-Clause
// The sweep's working memory and the plan object of odesim (odesim/plan.h),
// run on the kernel table of the set the call chose.
#include <cstddef>
#include <initializer_list>

#include "common/padded.h"
#include "common/pool.h"
#include "odesim/kernels.h"
#include "odesim/plan.h"

namespace ltisim::ode {

// Sizes and carves the memory a simulation works in, then runs it on the kernel table picked at
// construction. A Sweep lays its vectors out in the caller's block, pads the matrices if the state
// fits in registers, and calls the kernel. An Ensemble divides its pages into items for a thread
// team: an item is a group of interleaved lanes where the set has a lane kernel for n, otherwise
// one page run through its own Sweep. The caller asks bytes() first and passes run() a block of
// that size.
void place(ltisim::Layout &l, FastWork &w, int n, int m, int p, bool registers)
{
    // Widened so that the element counts below are multiplied in 64 bits, not in int.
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

Sweep::Sweep(const System &s, const Samples &in, int method, const ltisim::Interrupt &stop,
             const Kernels &k)
    : s_(s), in_(in), method_(method), stop_(stop), k_(k)
{}

// Both bytes() and run() go through here, so the size measured and the layout carved cannot drift
// apart.
void Sweep::lay(ltisim::Layout &l) { place(l, work_, s_.n, s_.m, s_.p, k_.registers(s_.n)); }

std::size_t Sweep::bytes() const
{
    // Laying out assigns the pointers in work_, so a const method measures on a copy.
    Sweep copy = *this;
    return ltisim::measure([&](ltisim::Layout &l) { copy.lay(l); });
}

void Sweep::run(void *block, const double *x0, double *y, double *x)
{
    ltisim::carve(block, [&](ltisim::Layout &l) { lay(l); });
    // Must follow the carve, which gives work_.A to work_.D their addresses. Otherwise those stay
    // null and the kernel reads s_ directly.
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
                   ltisim::CallHost &host)
    : s_(s), in_(in), method_(method), paged_(paged), K_(K), k_(kernels()),
      lanes_(k_.lane_width(s.n)), host_(host), stop_(host.interrupt)
{
    items_ = lanes_ > 0 ? (K_ + lanes_ - 1) / lanes_ : K_;
    const double per_sample = 4.0 * s.n * s.n + 3.0 * s.n * s.m + 2.0 * s.p * (s.n + s.m) + 32;
    // Pages without states cost less than handing them out to workers.
    threads_ = s.n == 0 ? 1
                        : ltisim::threads_for(host.threads, items_,
                                              per_sample * in.L * (lanes_ > 0 ? lanes_ : 1));
    const auto round = [](std::size_t bytes) { return (bytes + 63) / 64 * 64; };
    if (lanes_ == 0) {
        thread_bytes_ = round(Sweep(s_, in_, method_, stop_, k_).bytes());
    } else {
        // The interleaved matrices and initial states, and each lane's
        // input, output and state pointers.
        const std::size_t n = static_cast<std::size_t>(s.n), m = static_cast<std::size_t>(s.m),
                          p = static_cast<std::size_t>(s.p);
        const std::size_t doubles = (n * n + n * m + p * n + p * m + n) * lanes_;
        pointers_at_ = round(doubles * sizeof(double));
        thread_bytes_ = pointers_at_ + round(3 * lanes_ * sizeof(double *));
    }
}

System Ensemble::page_system(int k) const
{
    const std::ptrdiff_t n = s_.n, m = s_.m, p = s_.p;
    System s = s_;
    // A shared operand keeps its pointer; a paged one moves on by k whole matrices, in ptrdiff_t
    // arithmetic.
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

// Pages first .. first + lanes - 1 side by side; lanes past the last page
// repeat it (their results, the same bits, land on its own).
void Ensemble::run_group(int first, unsigned char *work, const ltisim::Interrupt &stop,
                         const double *x0, double *y, double *x) const
{
    const int W = lanes_;
    const std::ptrdiff_t n = s_.n, m = s_.m, p = s_.p, L = in_.L;
    double *next = reinterpret_cast<double *>(work);
    // Element e of page k's matrix (r x c) to e * W + lane, for every lane.
    const auto interleave = [&](const double *shared, bool paged, std::ptrdiff_t count) {
        double *to = next;
        for (int lane = 0; lane < W; ++lane) {
            // With 6 pages and 4 lanes, the group from page 4 holds pages 4, 5, 5, 5.
            const int k = first + lane < K_ ? first + lane : K_ - 1;
            const double *from = paged ? shared + k * count : shared;
            for (std::ptrdiff_t e = 0; e < count; ++e)
                to[e * W + lane] = from[e];
        }
        // The next operand starts right behind this one, using up the space counted in the
        // constructor.
        next += count * W;
        return to;
    };
    LaneGroup g;
    g.lanes = W;
    g.A = interleave(s_.A, paged_.A, n * n);
    g.B = interleave(s_.B, paged_.B, n * m);
    g.C = interleave(s_.C, paged_.C, p * n);
    g.D = interleave(s_.D, paged_.D, p * m);
    g.x0 = interleave(x0, paged_.x0, n);
    auto **lane = reinterpret_cast<double **>(work + pointers_at_);
    const double **u = const_cast<const double **>(lane);
    double **ys = lane + W, **xs = lane + 2 * W;
    for (int l = 0; l < W; ++l) {
        const std::ptrdiff_t k = first + l < K_ ? first + l : K_ - 1;
        u[l] = paged_.u ? in_.u + k * L * m : in_.u;
        ys[l] = y + k * L * p;
        // A null x is never offset.
        xs[l] = x != nullptr ? x + k * L * n : nullptr;
    }
    g.u = u;
    g.shared_u = !paged_.u;
    g.y = ys;
    g.x = x != nullptr ? xs : nullptr;
    k_.sweep_lanes(s_, in_, g, method_, stop);
}

void Ensemble::run(const ltisim::checks::ThreadBlocks &blocks, const double *x0, double *y,
                   double *x)
{
    const std::ptrdiff_t n = s_.n, m = s_.m, p = s_.p, L = in_.L;
    ltisim::Team team(blocks.count < threads_ ? blocks.count : threads_, host_, "odesim");
    team.run(items_, [&](int item, int thread, const ltisim::Interrupt &stop) {
        unsigned char *work = blocks.at[thread];
        if (lanes_ > 0) {
            run_group(item * lanes_, work, stop, x0, y, x);
            return;
        }
        const int k = item;
        Samples in = in_;
        if (paged_.u)
            in.u += k * L * m;
        Sweep sweep(page_system(k), in, method_, stop, k_);
        sweep.run(work, paged_.x0 ? x0 + k * n : x0, y + k * L * p,
                  x != nullptr ? x + k * L * n : x);
    });
}

}  // namespace ltisim::ode
