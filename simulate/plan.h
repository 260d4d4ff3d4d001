// SPDX-License-Identifier: BSD-3-Clause
// The plan object of the exact simulator: one trajectory sized from its
// arguments alone (the merged grid's most points, the lengths and pairs it
// keeps, simulate/grid.h and simulate/kernels.h), then run in one block
// whose size is known before it is taken:
//
//     Simulation s(problem, stop);
//     s.run(block of s.bytes(), y, x);     // x may be null
//
// An ensemble runs K such trajectories, page k of each output from page k
// of every paged operand, one page at a time on each of the threads of
// common/pool.h; page k is to the bit its own Simulation:
//
//     Ensemble e(problem, paging, K, host);
//     blocks = e.threads() blocks (or fewer) of e.thread_bytes() each;
//     e.run(blocks, y, x);
//
// Nothing here checks an argument or allocates. Internal to the module.
#pragma once

#include <cstddef>

#include "common/call_host.h"
#include "common/checks.h"
#include "simulate/kernels.h"
#include "simulate/problem.h"

namespace ltisim::sim {

class Simulation {
public:
    Simulation(const Problem &p, const ltisim::Interrupt &stop);
    std::size_t bytes() const;
    // y L x p and, when x is not null, the states L x n, every element written.
    void run(void *block, double *y, double *x);
    // After a run: its sub-intervals, and the pairs it made.
    std::size_t steps() const { return steps_; }
    std::size_t pairs() const { return pairs_; }

private:
    Problem p_;
    const ltisim::Interrupt &stop_;
    std::size_t steps_ = 0, pairs_ = 0;
};

// Which operands of an ensemble hold pages (the others are shared).
struct Paging {
    bool A, B, C, D, u, x0, tin, tout;
};

class Ensemble {
public:
    Ensemble(const Problem &shared, const Paging &paged, int K, ltisim::CallHost &host);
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
    std::size_t thread_bytes_ = 0;
    int threads_ = 1;
};

}  // namespace ltisim::sim
