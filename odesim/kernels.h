// SPDX-License-Identifier: BSD-3-Clause
// odesim's kernels, one table per instruction set (odesim/simd_kernels.cpp,
// compiled once per set of cmake/simd_sets.cmake), chosen once per call. Every
// set gives the same bits. Internal to the module.
#pragma once

#include <array>

#include "common/call_host.h"
#include "common/simd/isa.h"
#include "odesim/sweep.h"

namespace ltisim::ode {

struct Kernels {
    ltisim::simd::Isa set;
    // The largest state count whose state stays in registers: up to it the
    // matrices are read from padded copies (FastWork); beyond it through
    // memory.
    int register_states;
    bool registers(int n) const { return n >= 1 && n <= register_states; }

    // One sweep, as rksweep: from x0 at t[0], one RK4 step per interval;
    // row i of y (L x p) = C x_i + D u_i. With states not null, row i of the
    // L x n column-major states (states[i + r*L]) receives x_i, the very x
    // whose C x + D u is row i of y; y is the same to the bit either way.
    // With L or n zero nothing is written to states, nor is it offset. On
    // work placed for registers(n) when that holds.
    void (*sweep)(const System &s, const Samples &in, const double *x0, int method, double *y,
                  double *states, const FastWork &w, const ltisim::Interrupt &stop);
    // The same through memory whatever n, on the vectors of the memory kernel
    // alone (no padded copies); the last state ends in w.xa.
    void (*sweep_through_memory)(const System &s, const Samples &in, const double *x0, int method,
                                 double *y, double *states, const FastWork &w,
                                 const ltisim::Interrupt &stop);

    // Ensembles: lanes[n] trajectories of n states side by side, each lane
    // to the bit the sweep of its own trajectory, for 1 <= n < max_lane_states;
    // 0 where this set has no lane kernel for n (the pages then run one by
    // one). s gives the counts only; the operands are the group's.
    static constexpr int max_lane_states = 9;
    std::array<int, max_lane_states> lanes;
    void (*sweep_lanes)(const System &s, const Samples &in, const LaneGroup &g, int method,
                        const ltisim::Interrupt &stop);
    int lane_width(int n) const { return n >= 1 && n < max_lane_states ? lanes[n] : 0; }
};

LTISIM_SIMD_KERNEL_TABLES

}  // namespace ltisim::ode
