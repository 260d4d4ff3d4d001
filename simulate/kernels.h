// SPDX-License-Identifier: BSD-3-Clause
// The arithmetic of the exact simulator: the walk over the merged grid with
// the transition pair of each distinct length, and the plain recurrence of
// a discrete-time model. Nothing here checks or allocates;
// every array is the caller's. Internal to the module.
//
// A pair is an n x cols column-major block [G0 | G1 | F] (G1 for foh only):
//     F = e^{A d},  G0 = int_0^d e^{A s} B ds,  G1 = int_0^d (d - s) e^{A s} B ds,
// so that over a sub-interval of length d on which the delayed input is
// v + w (s - P),
//     x(P + d) = G0 v + G1 w + F x(P).
// Every state and output element is one running sum from +0.0 over the
// inputs first, then the states, in ascending index:
//     x_r <- ((0 + G0(r,0) v_0) + ...) + G1(r,0) w_0 + ... + F(r,0) x_0 + ...
//     y_i  = ((0 + D(i,0) v_0) + ...) + C(i,0) x_0 + ...
// (inputs first: the loop-carried chain through x is then n adds long).
#pragma once

#include <cstddef>

#include "common/call_host.h"
#include "common/layout.h"
#include "simulate/grid.h"
#include "simulate/problem.h"

namespace ltisim::sim {

// Columns of one pair: m (zoh) or 2 m (foh), then n.
inline int pair_cols(const Problem &p) { return (p.foh ? 2 * p.m : p.m) + p.n; }

// The most bytes of pairs a run keeps (beyond 1024 of them): on a grid
// whose lengths all differ, the lengths met after that many have their
// pairs made where they are used, at the same cost per sub-interval.
constexpr std::size_t pair_budget = std::size_t{1} << 25;

// The lengths, and their pairs, that a run of this problem keeps.
std::size_t pair_capacity(const Problem &p);

// The working arrays of the pairs and of the walk.
struct RunWork {
    Lengths lengths;
    double *pairs = nullptr;    // lengths.capacity() x n x pair_cols
    double *spare = nullptr;    // n x pair_cols: the pair of a length not kept
    double *scratch = nullptr;  // zohpair's (lagsim/zohpair.cpp)
    double *Aa = nullptr, *Ba = nullptr, *Ea = nullptr, *Fa = nullptr;  // foh: the augmented system
    double *z = nullptr;                                                // [v; w; x]
    double *next = nullptr;                                             // n
    double *start = nullptr;            // foh: each channel's segment start time
    std::ptrdiff_t *segment = nullptr;  // each channel's last time <= P (-1: none)
    Cursors cursors;
    void lay(ltisim::Layout &l, const Problem &p);
};

// The pair of one length into `pair` (n x pair_cols), by the fixed-order
// Pade scaling and squaring of zohpair (for foh, of the system augmented by
// the input and its slope as states).
void make_pair(const Problem &p, double length, double *pair, const RunWork &w);

// y (L x p) and, when x is not null, the states (L x n), every element
// written: the walk over the merged grid, each sub-interval crossed with
// the pair of its length, made when the length is first met. Counts the
// sub-intervals and the pairs made (kept or not) into *steps and *pairs.
void run_continuous(const Problem &p, RunWork &w, double *y, double *x,
                    const ltisim::Interrupt &stop, std::size_t *steps, std::size_t *pairs);

// The recurrence x(k+1) = A x(k) + B u_d(k), y(k) = C x(k) + D u_d(k) (the
// same order of operations, with B, A in place of G0, F), row k + tout_i
// of Y's column i from y_i(k).
void run_discrete(const Problem &p, const RunWork &w, double *y, double *x,
                  const ltisim::Interrupt &stop);

}  // namespace ltisim::sim
