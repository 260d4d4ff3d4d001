// SPDX-License-Identifier: BSD-3-Clause
// The plan object of the exact simulator (simulate/plan.h).
#include "simulate/plan.h"

#include "common/pool.h"

namespace ltisim::sim {
namespace {

std::size_t run_bytes(const Problem &p)
{
    RunWork w;
    return ltisim::measure([&](ltisim::Layout &l) { w.lay(l, p); });
}

void run_one(const Problem &p, void *block, double *y, double *x, const ltisim::Interrupt &stop,
             std::size_t *steps, std::size_t *pairs)
{
    RunWork w;
    ltisim::carve(block, [&](ltisim::Layout &l) { w.lay(l, p); });
    if (p.discrete) {
        run_discrete(p, w, y, x, stop);
        *steps = *pairs = 0;
        return;
    }
    run_continuous(p, w, y, x, stop, steps, pairs);
}

}  // namespace

Simulation::Simulation(const Problem &p, const ltisim::Interrupt &stop) : p_(p), stop_(stop) {}

std::size_t Simulation::bytes() const { return run_bytes(p_); }

void Simulation::run(void *block, double *y, double *x)
{
    run_one(p_, block, y, x, stop_, &steps_, &pairs_);
}

Ensemble::Ensemble(const Problem &shared, const Paging &paged, int K, ltisim::CallHost &host)
    : p_(shared), paged_(paged), K_(K), host_(host)
{
    // The largest block of any page (its grid's points follow from which
    // delays are positive).
    for (int k = 0; k < (paged_.tin || paged_.tout ? K_ : 1); ++k) {
        const std::size_t bytes = run_bytes(page(k));
        if (bytes > thread_bytes_)
            thread_bytes_ = bytes;
    }
    const double n = p_.n, m = p_.m;
    const double work = static_cast<double>(p_.L) * (1.0 + p_.m + p_.p) * (n * (n + 2 * m) + 16);
    threads_ = ltisim::threads_for(host_.threads, K_, work);
}

Problem Ensemble::page(int k) const
{
    const std::ptrdiff_t n = p_.n, m = p_.m, p = p_.p, L = p_.L;
    Problem q = p_;
    if (paged_.A)
        q.A += k * n * n;
    if (paged_.B)
        q.B += k * n * m;
    if (paged_.C)
        q.C += k * p * n;
    if (paged_.D)
        q.D += k * p * m;
    if (paged_.u)
        q.u += k * L * m;
    if (paged_.x0 && q.x0 != nullptr)
        q.x0 += k * n;
    if (paged_.tin)
        q.tin += k * p_.tin_count;
    if (paged_.tout)
        q.tout += k * p_.tout_count;
    return q;
}

void Ensemble::run(const ltisim::checks::ThreadBlocks &blocks, double *y, double *x)
{
    const std::ptrdiff_t n = p_.n, p = p_.p, L = p_.L;
    ltisim::Team team(blocks.count < threads_ ? blocks.count : threads_, host_, "ltisim");
    team.run(K_, [&](int k, int thread, const ltisim::Interrupt &stop) {
        std::size_t steps, pairs;
        run_one(page(k), blocks.at[thread], y + k * L * p, x != nullptr ? x + k * L * n : nullptr,
                stop, &steps, &pairs);
    });
}

}  // namespace ltisim::sim
