// SPDX-License-Identifier: BSD-3-Clause
// Matrices padded for the register kernels (common/simd/small.h): each
// column holds its rows, then zeros up to a multiple of four rows, which
// every vector width divides, so that a kernel loads whole vectors and
// never reads past a column.
#pragma once

#include <cstddef>

namespace ltisim {

constexpr int padded_rows(int rows) { return (rows + 3) / 4 * 4; }

// dst (padded_rows(rows) x cols) <- src (rows x cols), column-major, zeros
// in the padding.
inline void pad_rows(double *dst, const double *src, int rows, int cols)
{
    const int stride = padded_rows(rows);
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < stride; ++r)
            dst[static_cast<std::ptrdiff_t>(c) * stride + r] =
                r < rows ? src[static_cast<std::ptrdiff_t>(c) * rows + r] : 0.0;
}

}  // namespace ltisim
