// SPDX-License-Identifier: BSD-3-Clause
// The plan object of odesim: one sweep's working memory, sized before
// anything is taken, and its run on the kernels of one instruction set,
// chosen when the object is made (every set gives the same bits).
//
//     Sweep sweep(system, samples, method, stop);
//     block = memory of sweep.bytes();
//     sweep.run(block, x0, y, x);     // x may be null
//
// Nothing here checks an argument or allocates. Internal to the module.
#pragma once

#include <cstddef>

#include "common/call_host.h"
#include "odesim/kernels.h"
#include "odesim/sweep.h"

namespace ltisim::ode {

class Sweep {
public:
    Sweep(const System &s, const Samples &in, int method, const ltisim::Interrupt &stop);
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

}  // namespace ltisim::ode
