// SPDX-License-Identifier: BSD-3-Clause
// Pacing of long work: whatever can run long (checking and planning a grid,
// building tables, propagating, sweeping) charges its work here, in
// multiply-adds and their like, and every 2^20 of them (a millisecond or so)
// the call's Interrupt is asked whether to stop (common/call_host.h). Paces
// made on an interrupt with a budget (an ensemble's threads) go on from
// where the last one left, so that many short runs ask as one long one.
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
    static constexpr long long period = 1LL << 20;
    const Interrupt &stop;
    long long *budget;
    long long left;

    explicit Pace(const Interrupt &s)
        : stop(s), budget(s.budget), left(budget != nullptr ? *budget : period)
    {}
    Pace(const Pace &) = default;
    // What is left goes back to the interrupt's budget, for the next pace.
    ~Pace()
    {
        if (budget != nullptr)
            *budget = left;
    }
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
