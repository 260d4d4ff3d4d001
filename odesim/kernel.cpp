// SPDX-License-Identifier: BSD-3-Clause
// Column-major vector kernel: row moves, element-wise operations and the
// matrix product, with 32-bit column offsets. The bodies live in
// kernel_inline.h, which the sweep compiles in place.
#include "ltisim/odesim_routines.h"

#include "odesim/kernel_inline.h"

namespace ltisim::ode {

void lignetovect(double *vect, const double *mat, std::uint32_t nrows, std::uint32_t ncols, int row)
{
    inlined::lignetovect(vect, mat, nrows, ncols, row);
}

void vecttoligne(double *mat, std::uint32_t nrows, std::uint32_t ncols, int row, const double *vect)
{
    inlined::vecttoligne(mat, nrows, ncols, row, vect);
}

void scal(double *res, const double *a, std::uint32_t nrows, std::uint32_t ncols, double factor)
{
    inlined::scal(res, a, nrows, ncols, factor);
}

void divscal(double *res, const double *a, std::uint32_t nrows, std::uint32_t ncols, double divisor)
{
    inlined::divscal(res, a, nrows, ncols, divisor);
}

void sum(double *res, const double *a, const double *b, std::uint32_t nrows, std::uint32_t ncols)
{
    inlined::sum(res, a, b, nrows, ncols);
}

void prod(double *res, const double *a, const double *b, std::uint32_t nrows, std::uint32_t ninner,
          std::uint32_t stride, std::uint32_t ncols)
{
    inlined::prod(res, a, b, nrows, ninner, stride, ncols);
}

}  // namespace ltisim::ode
