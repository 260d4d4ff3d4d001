// SPDX-License-Identifier: BSD-3-Clause
// Whether the discrete pair (Ad, Bd) of a delayed call is the exact pair of
// (A, B) for its base step h: the entry point's lagsim:pairMismatch. Each
// page's pair is compared with zohpair's (lagsim/zohpair.cpp), as far as
// the comparison costs no more than a few per cent of the call. Internal to
// the module.
#pragma once

#include "common/call_host.h"

namespace ltisim::lag {

// The operands of the pairs: each page k's at data + k * (its page size)
// when paged, the shared one otherwise. A and Ad n x n, B and Bd n values.
struct PairOperands {
    const double *A, *B, *Ad, *Bd;
    bool A_paged, B_paged, Ad_paged, Bd_paged;
    int n;
    int K;  // pages (1 without pages)
};

// What the call costs, as the check's budget sees it: the intervals of its
// grid, the largest whole-step count, and the threads its pages run on.
struct CallWork {
    long long intervals;
    int kmax;
    int threads;
};

struct PairCheck {
    int needed = 0;   // pages with a pair of their own to check (1 when all share one)
    int checked = 0;  // of those, the first `checked` were (0: the check was skipped)
    // The first page found off (from 1; 0 without pages), or -1: none.
    int page = -1;
    // How far off its Ad and Bd are, relative to the exact pair's (1-norm),
    // and beyond what rounding explains.
    double Ad_off = 0.0, Bd_off = 0.0, tolerance = 0.0;
};

// Relative distance within which a pair counts as the exact one, for
// ||A h||_1 up to 1; beyond, it grows with ||A h||_1, as the rounding of
// every method does.
constexpr double pair_tolerance = 1e-8;
// Share of the call's estimated time the check may take.
constexpr double pair_budget = 0.03;
// Largest order checked: one zohpair of more states keeps Ctrl-C waiting.
constexpr int pair_max_states = 300;

// Compares the pages' pairs with zohpair (A, B, h), the first ones within
// the budget; takes its scratch from host (none: no check). h is positive
// and finite; A and B pages that are not finite are passed over.
PairCheck check_pairs(const PairOperands &p, double h, const CallWork &work, CallHost &host,
                      const ltisim::Interrupt &stop);

}  // namespace ltisim::lag
