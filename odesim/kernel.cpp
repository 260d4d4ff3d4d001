// SPDX-License-Identifier: BSD-3-Clause
// The column-major vector routines of include/ltisim/odesim_routines.h (their
// contracts are stated there): row moves, element-wise operations and the
// matrix product, with 32-bit column offsets.
#include "ltisim/odesim_routines.h"

#include <cstddef>
#include <cstdint>

#include "common/ordered_sums.h"

namespace ltisim::ode {
namespace {

// Start of column j of a matrix whose columns lie `step` doubles apart: the
// offset j*step is formed in 32 bits, the caller adds the row at full width.
template <typename T>
T *column(T *mat, std::uint32_t j, std::uint32_t step)
{
    return mat + static_cast<std::uint32_t>(j * step);
}

}  // namespace

void lignetovect(double *vect, const double *mat, std::uint32_t nrows, std::uint32_t ncols, int row)
{
    for (std::uint32_t j = 0; j < ncols; ++j)
        vect[j] = column(mat, j, nrows)[row];
}

void vecttoligne(double *mat, std::uint32_t nrows, std::uint32_t ncols, int row, const double *vect)
{
    for (std::uint32_t j = 0; j < ncols; ++j)
        column(mat, j, nrows)[row] = vect[j];
}

// The element-wise routines walk each column down its rows, where the
// elements lie contiguously. Every element is one operation on operands that
// are either the destination element itself or disjoint from the
// destination, so the order of the visit changes no result.

void scal(double *res, const double *a, std::uint32_t nrows, std::uint32_t ncols, double factor)
{
    for (std::uint32_t j = 0; j < ncols; ++j) {
        double *r = column(res, j, nrows);
        const double *x = column(a, j, nrows);
        for (std::uint32_t i = 0; i < nrows; ++i)
            r[i] = x[i] * factor;
    }
}

void divscal(double *res, const double *a, std::uint32_t nrows, std::uint32_t ncols, double divisor)
{
    for (std::uint32_t j = 0; j < ncols; ++j) {
        double *r = column(res, j, nrows);
        const double *x = column(a, j, nrows);
        for (std::uint32_t i = 0; i < nrows; ++i)
            r[i] = x[i] / divisor;
    }
}

void sum(double *res, const double *a, const double *b, std::uint32_t nrows, std::uint32_t ncols)
{
    for (std::uint32_t j = 0; j < ncols; ++j) {
        double *r = column(res, j, nrows);
        const double *x = column(a, j, nrows);
        const double *z = column(b, j, nrows);
        for (std::uint32_t i = 0; i < nrows; ++i)
            r[i] = x[i] + z[i];
    }
}

void prod(double *res, const double *a, const double *b, std::uint32_t nrows, std::uint32_t ninner,
          std::uint32_t stride, std::uint32_t ncols)
{
    if (nrows == 0)
        return;  // nothing to write, so nothing of b is read either
    // Column j of res: r[i] = ((0 + a(i,0) b[0]) + a(i,1) b[1]) + ... in
    // ascending k, the rows advancing together in independent sums.
    for (std::uint32_t j = 0; j < ncols; ++j)
        ordered::sums(
            column(res, j, stride), nrows, column(b, j, stride), 1,
            [a, nrows](std::size_t k) { return column(a, static_cast<std::uint32_t>(k), nrows); },
            ninner);
}

}  // namespace ltisim::ode
