// SPDX-License-Identifier: BSD-3-Clause
// An argument as the modules' checks see it: a column-major matrix of
// doubles, rows x cols, or a stack of `pages` such matrices, one after the
// other (a three-dimensional array: an ensemble's per-trajectory operand). A
// host may hand over arrays of other kinds; then it describes them here, and
// the checks refuse them at the point where the argument's kind matters,
// with that description in the message.
#pragma once

#include <cstddef>

namespace ltisim {

struct Argument {
    const double *data = nullptr;
    // For three dimensions the first two; for more, the first and the
    // product of the others.
    std::size_t rows = 0, cols = 0;
    std::size_t pages = 1;             // three dimensions: the third
    bool paged = false;                // exactly three dimensions
    const char *other_kind = nullptr;  // "an int32 array": not a real, dense double array
    const char *dimensions = nullptr;  // "1 x 5 x 2": a double array of more than two dimensions
};

}  // namespace ltisim
