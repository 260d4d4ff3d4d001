// SPDX-License-Identifier: BSD-3-Clause
// The plan object of the exact simulator (simulate/plan.h).
#include "simulate/plan.h"

#include "common/pool.h"

namespace ltisim::sim {

std::size_t run_bytes(const Problem &p, std::size_t distinct)
{
    RunWork w;
    return ltisim::measure([&](ltisim::Layout &l) { w.lay(l, p, distinct); });
}

Simulation::Simulation(const Problem &p, const ltisim::Interrupt &stop)
    : p_(p), stop_(stop), grid_plan_(p_)
{}

std::size_t Simulation::plan_bytes() const { return p_.discrete ? 0 : grid_plan_.bytes(); }

void Simulation::plan(void *block)
{
    if (!p_.discrete)
        grid_ = grid_plan_.plan(block, stop_);
}

std::size_t Simulation::bytes() const { return run_bytes(p_, grid_.distinct); }

void Simulation::run(void *block, double *y, double *x)
{
    RunWork w;
    ltisim::carve(block, [&](ltisim::Layout &l) { w.lay(l, p_, grid_.distinct); });
    if (p_.discrete) {
        run_discrete(p_, w, y, x, stop_);
        return;
    }
    make_pairs(p_, grid_, w, stop_);
    run_continuous(p_, grid_, w, y, x, stop_);
}

Ensemble::Ensemble(const Problem &shared, const Paging &paged, int K, ltisim::CallHost &host)
    : p_(shared), paged_(paged), K_(K), host_(host)
{
    // The largest grid of any page (its points follow from which delays
    // are positive, without a walk).
    if (!p_.discrete)
        for (int k = 0; k < (paged_.tin || paged_.tout ? K_ : 1); ++k) {
            const Problem q = page(k);
            const std::size_t bytes = GridPlan(q).bytes();
            if (bytes > grid_bytes_)
                grid_bytes_ = bytes;
        }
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

std::size_t Ensemble::plan_bytes() const { return grid_bytes_; }

void Ensemble::plan(void *block)
{
    const bool own_grids = paged_.tin || paged_.tout;
    if (!p_.discrete) {
        const ltisim::Interrupt &stop = host_.interrupt;
        if (!own_grids) {
            grid_ = GridPlan(p_).plan(block, stop);
            most_pairs_ = grid_.distinct;
        } else {
            for (int k = 0; k < K_; ++k) {
                const Problem q = page(k);
                const Grid g = GridPlan(q).plan(block, stop);
                if (g.distinct > most_pairs_)
                    most_pairs_ = g.distinct;
            }
        }
    }
    const auto round = [](std::size_t bytes) { return (bytes + 63) / 64 * 64; };
    const std::size_t run = round(run_bytes(p_, most_pairs_));
    thread_bytes_ = own_grids && !p_.discrete ? run + round(grid_bytes_) : run;
    if (run == SIZE_MAX || grid_bytes_ == SIZE_MAX || thread_bytes_ < run)
        thread_bytes_ = SIZE_MAX;
    const double n = p_.n, m = p_.m;
    const double work = static_cast<double>(p_.L) * (1.0 + p_.m + p_.p) *
                            (n * (n + 2.0 * m) + 16.0) +
                        static_cast<double>(most_pairs_) * 24.0 * (n + m) * (n + m) * (n + 2 * m);
    threads_ = ltisim::threads_for(host_.threads, K_, work);
}

void Ensemble::run(const ltisim::checks::ThreadBlocks &blocks, double *y, double *x)
{
    const std::ptrdiff_t n = p_.n, p = p_.p, L = p_.L;
    const bool own_grids = (paged_.tin || paged_.tout) && !p_.discrete;
    const std::size_t run_at = own_grids ? (grid_bytes_ + 63) / 64 * 64 : 0;
    ltisim::Team team(blocks.count < threads_ ? blocks.count : threads_, host_, "ltisim");
    team.run(K_, [&](int k, int thread, const ltisim::Interrupt &stop) {
        unsigned char *block = blocks.at[thread];
        const Problem q = page(k);
        Grid g = grid_;
        if (own_grids)
            g = GridPlan(q).plan(block, stop);
        RunWork w;
        ltisim::carve(block + run_at, [&](ltisim::Layout &l) { w.lay(l, q, g.distinct); });
        double *yk = y + k * L * p;
        double *xk = x != nullptr ? x + k * L * n : nullptr;
        if (q.discrete) {
            run_discrete(q, w, yk, xk, stop);
            return;
        }
        make_pairs(q, g, w, stop);
        run_continuous(q, g, w, yk, xk, stop);
    });
}

}  // namespace ltisim::sim
