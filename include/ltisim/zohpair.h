// SPDX-License-Identifier: BSD-3-Clause
// The exact zero-order-hold pair of x' = A x + B u for one step h, the pair
// lagsim takes for its base step:
//
//     Ad = expm(A h),   Bd = integral of expm(A s) B ds over s = 0..h,
//
// by scaling and squaring with a Pade approximant of the augmented matrix
// [A B; 0 0] h, every operation in a fixed order: the same bits on every
// machine, compiler and instruction set, so that every input of lagsim can
// be reproduced. (GNU Octave's zohpair computes with the same routine.)
// Relative error measured against 40-digit references: a few units in the
// last place for ||A h|| up to 5, growing with the squarings beyond.
//
//     const ltisim::Matrix A(2, 2, {0, 0, 1, 0}), B(2, 1, {0, 1});   // a double integrator
//     ltisim::ZohPair p = ltisim::zohpair(A, B, 0.5);
//     // p.Ad = [1 0.5; 0 1], p.Bd = [0.125; 0.5], exactly
//
// A is n x n, B n x m (one column per input), both finite; h positive and
// finite. Otherwise ltisim::Error "zohpair:<kind>". Needs no host.
#pragma once

#include "ltisim/error.h"
#include "ltisim/matrix.h"

namespace ltisim {

struct ZohPair {
    Matrix Ad;  // n x n
    Matrix Bd;  // n x m
};

ZohPair zohpair(MatrixView A, MatrixView B, double h);

}  // namespace ltisim
