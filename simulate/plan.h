// SPDX-License-Identifier: BSD-3-Clause
// The plan object of the exact simulator: one trajectory planned (the
// merged grid and its distinct lengths, simulate/grid.h), then run (the
// pairs of those lengths and the walk, simulate/kernels.h), each in one
// block whose size is known before it is taken:
//
//     Simulation s(problem, stop);
//     s.plan(block of s.plan_bytes());     // discrete time: 0 bytes, no plan
//     s.run(block of s.bytes(), y, x);     // x may be null
//
// An ensemble runs K such trajectories, page k of each output from page k
// of every paged operand, one page at a time on each of the threads of
// common/pool.h; page k is to the bit its own Simulation:
//
//     Ensemble e(problem, paging, K, host);
//     e.plan(block of e.plan_bytes());
//     blocks = e.threads() blocks (or fewer) of e.thread_bytes() each;
//     e.run(blocks, y, x);
//
// Nothing here checks an argument or allocates. Internal to the module.
#pragma once

#include <cstddef>

#include "common/call_host.h"
#include "common/checks.h"
#include "simulate/grid.h"
#include "simulate/kernels.h"
#include "simulate/problem.h"

namespace ltisim::sim {

class Simulation {
public:
    Simulation(const Problem &p, const ltisim::Interrupt &stop);
    std::size_t plan_bytes() const;
    void plan(void *block);
    // Known once planned.
    std::size_t bytes() const;
    // y L x p and, when x is not null, the states L x n, every element written.
    void run(void *block, double *y, double *x);
    // The plan's counts: sub-intervals, and the pairs they need.
    std::size_t steps() const { return grid_.steps; }
    std::size_t pairs() const { return grid_.distinct; }

private:
    Problem p_;
    const ltisim::Interrupt &stop_;
    GridPlan grid_plan_;
    Grid grid_;
};

// The bytes of a run's block with `distinct` pairs.
std::size_t run_bytes(const Problem &p, std::size_t distinct);

// Which operands of an ensemble hold pages (the others are shared).
struct Paging {
    bool A, B, C, D, u, x0, tin, tout;
};

class Ensemble {
public:
    Ensemble(const Problem &shared, const Paging &paged, int K, ltisim::CallHost &host);
    // The calling thread's planning block: with shared delays the grid that
    // every page crosses; with paged ones the room to count each page's pairs.
    std::size_t plan_bytes() const;
    void plan(void *block);
    int threads() const { return threads_; }
    std::size_t thread_bytes() const { return thread_bytes_; }
    // y L x p x K; x L x n x K or null.
    void run(const ltisim::checks::ThreadBlocks &blocks, double *y, double *x);

private:
    Problem page(int k) const;
    Problem p_;
    Paging paged_;
    int K_;
    ltisim::CallHost &host_;
    Grid grid_;  // shared delays: every page's grid
    std::size_t most_pairs_ = 0, grid_bytes_ = 0, thread_bytes_ = 0;
    int threads_ = 1;
};

}  // namespace ltisim::sim
