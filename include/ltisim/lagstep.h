// SPDX-License-Identifier: BSD-3-Clause
// A base step h for lagsim that divides every interval of its grid, and the
// exact pair (Ad, Bd) for it: what GNU Octave's lagstep gives, to the bit.
//
// lagsim crosses each interval dt of its grid by trunc(dt / h) whole base
// steps, exact with (Ad, Bd), and one Euler step over what they leave. The
// grid is the sample times t, or with a delay tau > 0 the sample times merged
// with the shifted times t[k] - tau (a shifted time within 1e-6 of a sample
// time is that sample time). With an h that divides every interval the Euler
// steps vanish and lagsim's result is the exact zero-order-hold response; but
// decimal times are not exact in binary: on t = 0, 0.1, ..., 10 some
// intervals are 0.09999999999999998, and h = 0.025 takes three whole steps
// and an Euler step of nearly a whole h there.
//
//     std::vector<double> t(101), u(101, 1.0);
//     for (int k = 0; k <= 100; ++k)
//         t[k] = 0.1 * k;
//     const ltisim::Matrix A(1, 1, {-1.0}), B(1, 1, {1.0});
//     const ltisim::LagStep s = ltisim::lagstep(A, B, t, 0.3);
//     // s.h = 0.09999999999999964, s.Ad and s.Bd = zohpair(A, B, s.h):
//     ltisim::LagsimResult r = ltisim::lagsim(A, B, s.Ad, s.Bd, s.h, u, t, 0.3,
//                                             std::vector<double>{0.0});
//     // r.X = 1 - exp(-(t - 0.3)) from t = 0.3 on, to within 1.2e-15
//
// lagstep builds the grid as lagsim does, finds the whole number of steps
// each interval should take (from the ratios of the intervals, as fractions
// with denominators up to 1000), and returns the longest h that splits every
// interval, in lagsim's own double arithmetic, into exactly those steps and a
// remainder of at most 1e-6 h. Intervals no longer than the rounding of the
// times (repeated times) take no whole step. With steps, each shortest
// sampling interval of t takes that many base steps; it must be a multiple of
// the count the longest step gives there.
//
// A is n x n, B n x m (or, for n > 1, a row of n values: one input, and Bd
// is then a row too), both finite; t holds at least 2 finite, non-decreasing
// sample times (a row or a column); tau is finite, zero or positive, reached
// by some sample time, and t[0] comes no later than the first shifted time.
// Otherwise, or where no base step divides the grid (intervals in no ratio
// of small whole numbers, more than 2^24 steps in one interval: lagsim's
// limit), ltisim::Error "lagstep:<kind>" (size, value, noStep) with the
// message of Octave's lagstep, which names two intervals that have no common
// step. Needs no host.
#pragma once

#include "ltisim/error.h"
#include "ltisim/matrix.h"

namespace ltisim {

struct LagStep {
    double h = 0.0;  // the base step
    Matrix Ad;       // n x n: zohpair(A, B, h)
    Matrix Bd;       // shaped as B
};

LagStep lagstep(MatrixView A, MatrixView B, MatrixView t, double tau);
// steps: base steps per shortest sampling interval, a positive multiple of
// the fewest.
LagStep lagstep(MatrixView A, MatrixView B, MatrixView t, double tau, long long steps);

}  // namespace ltisim
