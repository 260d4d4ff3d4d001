// SPDX-License-Identifier: BSD-3-Clause
// Pacing of long work: whatever can run long (checking and planning a grid,
// building tables, propagating, sweeping) charges its work here, in
// multiply-adds and their like, and every 2^22 of them (a few milliseconds)
// the host is asked whether the user interrupted (host/interrupt.h).
//
//     ltisim::Pace<> pace;
//     for (int i = 0; i < N; ++i) { pace.charge(8); ... }
//
// The parameter only keeps the copies apart: the kernels of each instruction
// set use their own instance (common/simd/vec.h), so that no copy compiled
// with one set's flags stands in for another's at link time.
#pragma once

#include "host/interrupt.h"

#if defined(_MSC_VER) && !defined(__clang__)
#define LTISIM_INLINE __forceinline
#else
#define LTISIM_INLINE inline __attribute__((always_inline))
#endif

namespace ltisim {

template <int Set = 0>
struct Pace {
    static constexpr long long period = 1LL << 22;
    long long left = period;
    LTISIM_INLINE void charge(long long work)
    {
        left -= work;
        if (left < 0) {
            left = period;
            ltisim::host::check_interrupt();
        }
    }
};

}  // namespace ltisim
