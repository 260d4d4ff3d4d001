// SPDX-License-Identifier: BSD-3-Clause
// The plan object of odesim: one sweep's working memory, sized before
// anything is taken, and its run on the kernels of one instruction set,
// chosen when the call makes the object and handed down to every sweep of
// an ensemble (every set gives the same bits).
//
//     Sweep sweep(system, samples, method, stop);
//     block = memory of sweep.bytes();
//     sweep.run(block, x0, y, x);     // x may be null
//
// An ensemble runs K such sweeps, page k of each output from page k of every
// paged operand (and the shared ones), on the threads of common/pool.h:
//
//     Ensemble e(system, samples, method, paging, K, host);
//     blocks = e.threads() blocks (or fewer) of e.thread_bytes() each;
//     e.run(blocks, x0, y, x);
//
// Page k of y and x is to the bit the sweep of page k alone.
//
// Nothing here checks an argument or allocates. Internal to the module.
#pragma once

#include <cstddef>

#include "common/call_host.h"
#include "common/checks.h"
#include "odesim/kernels.h"
#include "odesim/sweep.h"

namespace ltisim::ode {

class Sweep {
public:
    Sweep(const System &s, const Samples &in, int method, const ltisim::Interrupt &stop,
          const Kernels &k = kernels());
    std::size_t bytes() const;
    // From x0 (n values) at t[0]: y (L x p) and, when x is not null, the
    // states (L x n), both column-major, every element written.
    void run(void *block, const double *x0, double *y, double *x);

private:
    void lay(ltisim::Layout &l);
    System s_;
    Samples in_;
    int method_;
    const ltisim::Interrupt &stop_;
    const Kernels &k_;
    FastWork work_;
};

// Which operands of an ensemble hold pages (the others are shared).
struct Paging {
    bool A, B, C, D, u, x0;
};

class Ensemble {
public:
    // The threads and the interrupt are the host's (common/pool.h).
    Ensemble(const System &s, const Samples &in, int method, const Paging &paged, int K,
             ltisim::CallHost &host);
    // The threads worth running (one without states), and each one's bytes.
    int threads() const { return threads_; }
    std::size_t thread_bytes() const { return thread_bytes_; }
    // On one thread for each block (at most threads()), of thread_bytes()
    // each: x0 n values per page (or shared), y L x p per page, x L x n per
    // page or null.
    void run(const ltisim::checks::ThreadBlocks &blocks, const double *x0, double *y, double *x);

private:
    System page_system(int k) const;
    void run_group(int first, unsigned char *work, const ltisim::Interrupt &stop,
                   const double *x0, double *y, double *x) const;
    System s_;
    Samples in_;
    int method_;
    Paging paged_;
    int K_;
    const Kernels &k_;
    int lanes_;  // trajectories per lane group; 0: page by page
    int items_;
    int threads_;
    ltisim::CallHost &host_;
    const ltisim::Interrupt &stop_;
    std::size_t thread_bytes_;
    std::size_t pointers_at_ = 0;  // in a thread's block, the lanes' pointers
};

}  // namespace ltisim::ode
