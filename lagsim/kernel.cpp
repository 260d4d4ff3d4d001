// Row-major matrix operations.
#include "lagsim/lagsim.h"

#include <cstddef>

namespace lagsim {
namespace {

// Elements of a rows x cols block; empty when either count is 0 or less.
std::size_t block_size(int rows, int cols)
{
    return rows > 0 && cols > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols)
                                : 0;
}

}  // namespace

void matcopy(double *dst, const double *src, int rows, int cols)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            dst[i * cols + j] = src[i * cols + j];
}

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

void matprod_1(double *dst, const double *lhs, const double *rhs, int lhs_rows, int lhs_cols,
               int /*rhs_rows*/, int rhs_cols, double *scratch)
{
    // scratch(i, j) = sum over l ascending of lhs(i, l) * rhs(l, j), from +0.0.
    // The l loop sits outside the j loop so that a row of independent sums
    // advances together (and vectorises); each sum still adds its terms in
    // ascending l.
    for (int i = 0; i < lhs_rows; ++i) {
        double *s = scratch + i * rhs_cols;
        for (int j = 0; j < rhs_cols; ++j)
            s[j] = 0.0;
        for (int l = 0; l < lhs_cols; ++l) {
            const double a = lhs[i * lhs_cols + l];
            const double *r = rhs + l * rhs_cols;
            for (int j = 0; j < rhs_cols; ++j)
                s[j] = s[j] + a * r[j];
        }
    }
    matcopy(dst, scratch, lhs_rows, rhs_cols);
}

void matprod(double *dst, const double *lhs, const double *rhs, int lhs_rows, int lhs_cols,
             int rhs_rows, int rhs_cols)
{
    double *scratch = static_cast<double *>(mxCalloc(block_size(lhs_rows, rhs_cols), sizeof(double)));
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

void mattrans_1(double *mat, int rows, int cols, double *scratch)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            scratch[j * rows + i] = mat[i * cols + j];
    matcopy(mat, scratch, rows, cols);
}

void mattrans(double *mat, int rows, int cols)
{
    double *scratch = static_cast<double *>(mxCalloc(block_size(rows, cols), sizeof(double)));
    mattrans_1(mat, rows, cols, scratch);
    mxFree(scratch);
}

void disp(const double *src, int rows, int cols)
{
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j)
            mexPrintf("%.10f\t", src[i * cols + j]);
        mexPrintf("\n");
    }
    mexPrintf("\n");
}

}  // namespace lagsim
