// SPDX-License-Identifier: BSD-3-Clause
// lagsim's kernels, one table per instruction set (lagsim/simd_kernels.cpp,
// compiled once per set of cmake/simd_sets.cmake), chosen once per call. Every
// set gives the same bits. Internal to the module.
#pragma once

#include <array>

#include "common/call_host.h"
#include "common/simd/isa.h"
#include "lagsim/plan.h"

namespace ltisim::lag {

struct Kernels {
    ltisim::simd::Isa set;
    // The largest state count whose state stays in registers: up to it the
    // matrices are read from padded copies (lagsim/plan.h); beyond it
    // through memory.
    int register_states;
    bool registers(int n) const { return n >= 1 && n <= register_states; }

    // Fills the tables: F_1 = Ad and G_1 = Bd, each later power and input
    // vector from the one before with the operations and order of
    // fupdate_12 and gupdate_1 (repeated multiplication by Ad, never
    // squaring), F_0 = I and G_0 = +0; padding rows zero.
    void (*build_tables)(const Steps &s, const Plant &p, const Tables &t,
                         const ltisim::Interrupt &stop);
    // From x0 at point 0, for each interval i with k = counts[slot[i]]:
    //     y = F_k x + G_k u[i];  x_next = y + rem[i] (A y + B u[i]),
    // the results those of every product an ascending sum from +0.0. u
    // holds one input per interval.
    void (*propagate)(const Steps &s, const Plant &p, const Tables &t, const double *u,
                      const double *x0, const Trajectory &out, const PropagationWork &w,
                      const ltisim::Interrupt &stop);
    // The two-stage recurrence of lagsim/plan.h, on prepared work.
    void (*recurrence)(const Recurrence &r, const double *u, int N, const double *x0, double *X,
                       const RecurrenceWork &w, const ltisim::Interrupt &stop);
    // Whether t[begin .. end) are finite and each at least the one before
    // it (t[begin - 1]; from begin 0, t[0] finite alone): a NaN fails.
    bool (*in_order)(const double *t, int begin, int end);

    // Ensembles: lanes[n] trajectories of n states side by side on one plan,
    // each lane to the bit propagate() of its own page, for 1 <= n <
    // max_lane_states; 0 where this set has none for n (the pages then run
    // one by one). Point 0's state x0 goes out as it is, as propagate()'s.
    static constexpr int max_lane_states = 9;
    static constexpr int max_lanes = 32;  // the widest lane group of any set
    std::array<int, max_lane_states> lanes;
    void (*propagate_lanes)(const Steps &s, int n, const LaneRun &r,
                            const ltisim::Interrupt &stop);
    int lane_width(int n) const { return n >= 1 && n < max_lane_states ? lanes[n] : 0; }
};

LTISIM_SIMD_KERNEL_TABLES

}  // namespace ltisim::lag
