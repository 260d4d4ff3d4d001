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
// finite, A and B finite. Results then overflow only where the pair itself
// does, or where A h does.
//
// Accuracy: a relative error (1-norm) of a few units in the last place when
// ||A h||_1 is a few units or less; it grows with the number of squarings,
// about in proportion to ||A h||_1, as for any scaling and squaring method.
// Ad depends on A and h alone, and Bd is linear in B to the bit: B scaled by
// a power of two scales Bd by the same power, barring underflow.
void zohpair_1(double *Ad, double *Bd, const double *A, const double *B, int n, int m, double h,
               double *scratch);

}  // namespace ltisim
