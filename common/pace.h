// SPDX-License-Identifier: BSD-3-Clause
// Pacing of long work: whatever can run long (checking and planning a grid,
// building tables, propagating, sweeping) charges its work here, in
// multiply-adds and their like, and every 2^22 of them (a few milliseconds)
// the call's Interrupt is asked whether to stop (common/call_host.h).
//
//     ltisim::Pace<> pace(stop);
//     for (int i = 0; i < N; ++i) { pace.charge(8); ... }
//
// The parameter only keeps the copies apart: the kernels of each instruction
// set use their own instance, Pace<LTISIM_ISA_ID(LTISIM_ISA)>, so that no copy
// compiled with one set's flags stands in for another's at link time.
#pragma once

#include "common/call_host.h"
#include "common/inline.h"

namespace ltisim {

template <int Set = 0>
struct Pace {
    static constexpr long long period = 1LL << 22;
    const Interrupt &stop;
    long long left = period;

    explicit Pace(const Interrupt &s) : stop(s) {}
    LTISIM_INLINE void charge(long long work)
    {
        left -= work;
        if (left < 0) {
            left = period;
            stop.check();
        }
    }
};

}  // namespace ltisim
