// SPDX-License-Identifier: BSD-3-Clause
// Row-major matrix operations.
#include "common/ordered_sums.h"
#include "host/mex_api.h"
#include "ltisim/lagsim_routines.h"

#include <cstddef>

using namespace ltisim::host_api;

namespace ltisim::lag {
namespace {

// Elements of a rows x cols block; empty when either count is 0 or less.
std::size_t block_size(int rows, int cols)
{
    // Each count is widened before the multiplication, so a 50000 x 50000 block gives 2500000000
    // rather than overflowing int.
    return rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)
                                : 0;
}

}  // namespace

// Elements move one at a time in ascending index order, so dst may be src itself. A count of 0 or
// less copies nothing.
void matcopy(double *dst, const double *src, int rows, int cols)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            dst[i * cols + j] = src[i * cols + j];
}

// Each element depends only on the one at the same index, so scaling in place works.
void matscalprod(double *dst, const double *src, int rows, int cols, double factor)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            dst[i * cols + j] = src[i * cols + j] * factor;
}

void matsum(double *dst, const double *lhs, const double *rhs, int rows, int cols)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            dst[i * cols + j] = lhs[i * cols + j] + rhs[i * cols + j];
}

void matsub(double *dst, const double *lhs, const double *rhs, int rows, int cols)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            dst[i * cols + j] = lhs[i * cols + j] - rhs[i * cols + j];
}

// The product is completed in scratch before dst is written, so dst may be lhs or rhs. scratch
// needs lhs_rows * rhs_cols elements and must not overlap either operand. The inner dimension is
// taken from lhs_cols alone.
void matprod_1(double *dst, const double *lhs, const double *rhs, int lhs_rows, int lhs_cols,
               int /*rhs_rows*/, int rhs_cols, double *scratch)
{
    // scratch(i, j) = sum over l ascending of lhs(i, l) * rhs(l, j), from +0.0:
    // row i of the product is a row of independent sums over the rows of rhs.
    const std::size_t width = rhs_cols > 0 ? static_cast<std::size_t>(rhs_cols) : 0;
    // A negative count converted straight to std::size_t would become a huge length, so it is
    // clamped to 0 first.
    const std::size_t inner = lhs_cols > 0 ? static_cast<std::size_t>(lhs_cols) : 0;
    for (int i = 0; i < lhs_rows; ++i)
        ordered::sums(
            scratch + i * rhs_cols, width, lhs + i * lhs_cols, 1,
            [rhs, rhs_cols](std::size_t l) { return rhs + l * rhs_cols; }, inner);
    matcopy(dst, scratch, lhs_rows, rhs_cols);
}

void matprod(double *dst, const double *lhs, const double *rhs, int lhs_rows, int lhs_cols,
             int rhs_rows, int rhs_cols)
{
    double *scratch =
        static_cast<double *>(mxCalloc(block_size(lhs_rows, rhs_cols), sizeof(double)));
    matprod_1(dst, lhs, rhs, lhs_rows, lhs_cols, rhs_rows, rhs_cols, scratch);
    mxFree(scratch);
}

void eye(double *dst, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            dst[i * n + j] = i == j ? 1.0 : 0.0;
}

void zeros(double *dst, int n)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            dst[i * n + j] = 0.0;
}

// Transposes in place through scratch, which holds rows * cols elements; afterwards mat reads as
// cols x rows. In a 2 x 3 matrix, element (0, 2) moves from index 2 to index 2 * 2 + 0 = 4.
void mattrans_1(double *mat, int rows, int cols, double *scratch)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            scratch[j * rows + i] = mat[i * cols + j];
    // The result is cols x rows, but both shapes cover the same contiguous rows * cols elements,
    // so the order of the counts doesn't matter here.
    matcopy(mat, scratch, rows, cols);
}

void mattrans(double *mat, int rows, int cols)
{
    double *scratch = static_cast<double *>(mxCalloc(block_size(rows, cols), sizeof(double)));
    mattrans_1(mat, rows, cols, scratch);
    mxFree(scratch);
}

// Values have ten fixed decimals, so 1e-11 prints as zero. A blank line ends the matrix.
void disp(const double *src, int rows, int cols)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j)
            mexPrintf("%.10f\t", src[i * cols + j]);
        mexPrintf("\n");
    }
    mexPrintf("\n");
}

}  // namespace ltisim::lag
