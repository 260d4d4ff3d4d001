// SPDX-License-Identifier: BSD-3-Clause
// Factorisations, inverse and determinant of dense row-major matrices.
#include <cmath>
#include <cstddef>
#include <utility>

#include "common/layout.h"
#include "host/mex_api.h"
#include "ltisim/lagsim_routines.h"

using namespace ltisim::host_api;

namespace ltisim::lag {
namespace {

std::ptrdiff_t square(int n) { return static_cast<std::ptrdiff_t>(n) * n; }

// Steps 1-3 of the Cholesky factorisation: dst <- the lower-triangular L with
// src = L.L^T, built in place from a copy of src (whose strict lower triangle
// is overwritten before it is read), strict upper triangle cleared.
void chol_lower(double *dst, const double *src, int n)
{
    matcopy(dst, src, n, n);
    double *L = dst;
    for (int i = 0; i < n; ++i) {
        for (int j = i; j < n; ++j) {
            double s = L[i * n + j];  // still the input element (i, j)
            for (int t = i - 1; t >= 0; --t)
                s = s - L[j * n + t] * L[i * n + t];
            if (j == i) {
                // Only a radicand s <= 0 is replaced (sqrt(1e-30) is the double
                // 1e-15); a NaN radicand is kept, so a NaN input shows as a NaN
                // diagonal instead of being hidden behind 1e-15.
                L[i * n + i] = std::sqrt(s <= 0.0 ? 1e-30 : s);
            } else {
                L[j * n + i] = s / L[i * n + i];
            }
        }
    }
    for (int r = 1; r < n; ++r)
        for (int t = 0; t < r; ++t)
            L[t * n + r] = 0.0;
}

}  // namespace

double det(int n, const double *src)
{
    double *minor = static_cast<double *>(
        mxCalloc(n > 0 ? static_cast<std::size_t>(square(n)) : 0, sizeof(double)));
    if (n == 1) {
        const double value = src[0];
        mxFree(minor);
        return value;
    }
    // Expansion along column 0: sum over i of (-1)^i src(i, 0) det(minor(i, 0)).
    const int m = n - 1;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int r = 0; r < m; ++r) {
            const double *row = src + (r < i ? r : r + 1) * n;
            for (int c = 0; c < m; ++c)
                minor[r * m + c] = row[c + 1];
        }
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        const double term = (det(m, minor) * src[i * n]) * sign;
        sum = sum + term;
    }
    mxFree(minor);
    return sum;
}

void matinv(double *mat, int n)
{
    int *prow, *pcol;
    const auto lay = [&](ltisim::Layout &l) {
        prow = l.take<int>(n);
        pcol = l.take<int>(n);
    };
    void *block = mxCalloc(ltisim::measure(lay), 1);
    ltisim::carve(block, lay);
    const auto swap_rows = [mat, n](int a, int b) {
        for (int j = 0; j < n; ++j)
            std::swap(mat[a * n + j], mat[b * n + j]);
    };
    const auto swap_cols = [mat, n](int a, int b) {
        for (int i = 0; i < n; ++i)
            std::swap(mat[i * n + a], mat[i * n + b]);
    };

    for (int k = 0; k < n; ++k) {
        // Full pivoting: the first strictly largest magnitude, row by row.
        double best = 0.0;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(mat[i * n + j]) > best) {
                    best = std::fabs(mat[i * n + j]);
                    prow[k] = i;
                    pcol[k] = j;
                }
        if (best + 1.0 == 1.0) {
            // Singular to working precision: steps 0..k-1 stay as they are.
            mxFree(block);
            return;
        }
        if (prow[k] != k)
            swap_rows(k, prow[k]);
        if (pcol[k] != k)
            swap_cols(k, pcol[k]);

        double *pivot_row = mat + k * n;
        const double p = 1.0 / pivot_row[k];
        pivot_row[k] = p;
        for (int j = 0; j < n; ++j)
            if (j != k)
                pivot_row[j] = pivot_row[j] * p;
        // a(i, j) -= a(k, j) a(i, k) off row and column k; column k still holds
        // its values from before the step.
        for (int i = 0; i < n; ++i) {
            if (i == k)
                continue;
            double *row = mat + i * n;
            const double aik = row[k];
            for (int j = 0; j < k; ++j)
                row[j] = row[j] - pivot_row[j] * aik;
            for (int j = k + 1; j < n; ++j)
                row[j] = row[j] - pivot_row[j] * aik;
        }
        for (int i = 0; i < n; ++i)
            if (i != k)
                mat[i * n + k] = (-mat[i * n + k]) * p;
    }

    // Undo the interchanges in reverse: a row swap of the input is a column
    // swap of the inverse and vice versa.
    for (int k = n - 1; k >= 0; --k) {
        if (pcol[k] != k)
            swap_rows(k, pcol[k]);
        if (prow[k] != k)
            swap_cols(k, prow[k]);
    }
    mxFree(block);
}

void qr(double *q_out, double *r_out, const double *src, int rows, int cols)
{
    const int m = rows;
    const int n = cols;
    eye(q_out, m);
    matcopy(r_out, src, m, n);

    double *w, *d, *H, *I, *u;
    const auto lay = [&](ltisim::Layout &l) {
        w = l.take<double>(n);  // squared length of each step's Householder vector
        d = l.take<double>(n);  // diagonal of R
        H = l.take<double>(square(m));
        I = l.take<double>(square(m));
        u = l.take<double>(m);  // unit Householder vector
    };
    void *block = mxCalloc(ltisim::measure(lay), 1);
    ltisim::carve(block, lay);
    eye(I, m);
    // The largest magnitude met so far in this and all earlier columns; never
    // reset between steps.
    double scale = 0.0;

    double *R = r_out;
    const int p = m < n ? m : n;
    for (int k = 0; k < p; ++k) {
        for (int i = k; i < m; ++i) {
            const double x = std::fabs(R[i * n + k]);
            if (!(scale > x))
                scale = x;
        }
        if (scale == 0.0) {
            // Nothing non-zero met yet: the step is skipped.
            d[k] = 0.0;
            w[k] = 0.0;
            continue;
        }
        for (int i = k; i < m; ++i)
            R[i * n + k] = R[i * n + k] / scale;
        double s = 0.0;
        for (int i = k; i < m; ++i)
            s = s + R[i * n + k] * R[i * n + k];
        const double sigma = R[k * n + k] > 0.0 ? std::sqrt(s) : -std::sqrt(s);
        d[k] = (-scale) * sigma;
        R[k * n + k] = sigma + R[k * n + k];  // column k, rows k.., is now v
        w[k] = 0.0;
        for (int i = k; i < m; ++i)
            w[k] = w[k] + R[i * n + k] * R[i * n + k];

        if (w[k] == 0.0) {
            // The column is zero from the diagonal down (or so small against
            // the scale that its squares underflow): there is nothing to
            // reflect, and u = v / |v| would be 0/0. The step's reflection is
            // left out: Q and the later columns stay as they are, the column
            // below the diagonal is cleared and the diagonal is d[k], a zero.
            // Q stays orthogonal and Q.R still reproduces src.
            for (int i = k + 1; i < m; ++i)
                R[i * n + k] = 0.0;
            R[k * n + k] = d[k];
            continue;
        }

        const double length = std::sqrt(w[k]);
        for (int i = 0; i < k; ++i)
            u[i] = 0.0;
        for (int i = k; i < m; ++i)
            u[i] = R[i * n + k] / length;
        // Later columns: r_j <- r_j - v (2 v.r_j / |v|^2).
        for (int j = k + 1; j < n; ++j) {
            double dot = 0.0;
            for (int i = k; i < m; ++i)
                dot = dot + R[i * n + j] * R[i * n + k];
            const double tau = (dot + dot) / w[k];
            for (int i = k; i < m; ++i)
                R[i * n + j] = R[i * n + j] - R[i * n + k] * tau;
        }
        for (int i = k + 1; i < m; ++i)
            R[i * n + k] = 0.0;
        R[k * n + k] = d[k];

        // Q <- Q (I - 2 u u^T).
        matprod(H, u, u, m, 1, 1, m);
        matscalprod(H, H, m, m, 2.0);
        matsub(H, I, H, m, m);
        matprod(q_out, q_out, H, m, m, m, m);
    }

    mxFree(block);
}

void chol(double *dst, const double *src, int n)
{
    chol_lower(dst, src, n);
    mattrans(dst, n, n);
}

void chol_1(double *dst, const double *src, int n, double *scratch)
{
    chol_lower(dst, src, n);
    mattrans_1(dst, n, n, scratch);
}

}  // namespace ltisim::lag
