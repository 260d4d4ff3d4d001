// SPDX-License-Identifier: BSD-3-Clause
// One trajectory of the exact simulator as the plan and the kernels see it:
// views of checked data, column-major as the host stores it. Internal to
// the module.
//
//     x'(s) = A x(s) + B u_d(s),   y(s) = C x(s) + D u_d(s),
//     u_d,j(s) = u_j(s - tin_j),   Y(k, i) = y_i(t[k] - tout_i),
//
// the input given at t[0..L-1] (non-decreasing), held (zoh) or linear
// (foh) between samples and zero before t[0]; x(t[0]) = x0. Discrete time:
// x(k+1) = A x(k) + B u_d(k), u_d,j(k) = u_j(k - tin_j), delays in samples.
#pragma once

#include <cstddef>

namespace ltisim::sim {

struct Problem {
    const double *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
    const double *u = nullptr;   // L x m, row k the input at t[k]
    const double *t = nullptr;   // L sample times
    const double *x0 = nullptr;  // n values; null: zeros
    // Delays: none (count 0), one for every channel (count 1), or one each.
    const double *tin = nullptr, *tout = nullptr;
    int tin_count = 0, tout_count = 0;
    int n = 0, m = 0, p = 0;
    std::ptrdiff_t L = 0;
    bool foh = false;
    bool discrete = false;

    double input_delay(int j) const { return tin_count == 0 ? 0.0 : tin[tin_count == 1 ? 0 : j]; }
    double output_delay(int i) const
    {
        return tout_count == 0 ? 0.0 : tout[tout_count == 1 ? 0 : i];
    }
};

}  // namespace ltisim::sim
