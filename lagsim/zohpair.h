// SPDX-License-Identifier: BSD-3-Clause
// The exact zero-order-hold pair of x' = A x + B u for one step h:
//
//     Ad = expm(A h),   Bd = integral of expm(A s) B ds over s = 0..h,
//
// the top rows of expm(M) for the augmented matrix M = [A B; 0 0] h, by
// scaling and squaring with a diagonal Pade approximant in a fixed order of
// operations: the same bits on every compiler, flag set and processor.
//
// Typical usage (n states, m inputs, column-major arrays):
//     std::vector<double> scratch(ltisim::zohpair_scratch(n, m));
//     ltisim::zohpair_1(Ad, Bd, A, B, n, m, h, scratch.data());
#pragma once

#include <cstddef>

namespace ltisim {

// Doubles of scratch zohpair_1 needs for n states and m inputs (n, m >= 0);
// SIZE_MAX when that count does not fit in size_t.
std::size_t zohpair_scratch(int n, int m);

// Ad (n x n) and Bd (n x m), column-major, from A (n x n) and B (n x m),
// column-major, and the step h. Writes every element of Ad and Bd and
// nothing else; A and B are only read. scratch holds zohpair_scratch(n, m)
// doubles owned by the caller (its contents on entry do not matter; on
// return they are unspecified). No array may overlap another. Allocates
// nothing and calls no host.
//
// The caller checks the preconditions: n >= 0, m >= 0, h positive and
// finite, A and B finite.
//
// Method (lagsim/zohpair.cpp): the Pade degree 3, 5, 7, 9 or 13 and the
// number s of squarings follow from ||A h||_1 by fixed thresholds; every
// product element is a running sum from +0.0 in ascending inner index; the
// solve is LU with partial pivoting. Ad depends on A and h alone, and Bd is
// linear in B to the bit: B times a power of two gives Bd times the same
// power, barring overflow and underflow. A = 0 gives Ad = I, Bd = B h, and
// the double integrator [0 1; 0 0], [0; 1] gives [1 h; 0 1], [h^2/2; h],
// exactly where those are doubles.
//
// Accuracy, measured against 40-digit references on random matrices (n up
// to 10, m up to 3), as the relative error in the 1-norm of each of Ad and
// Bd, in units of 2^-52: at most 0.6 (Ad) and 1.5 (Bd) for ||A h||_1 below
// 0.3, 1.7 up to 2, 12 up to 5.4; it grows with the squarings, to about 100
// at ||A h||_1 = 50, as for any scaling and squaring method.
void zohpair_1(double *Ad, double *Bd, const double *A, const double *B, int n, int m, double h,
               double *scratch);

}  // namespace ltisim
