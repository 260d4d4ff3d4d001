// SPDX-License-Identifier: BSD-3-Clause
// odesim's documented routines, namespace ltisim::ode (link
// ltisim::odesim_core; they need no host). The checked simulation itself is
// ltisim/odesim.h.
//
// odesim: simulation of x' = A x + B u, y = C x + D u for any numbers of
// states, inputs and outputs, one classical fourth-order Runge-Kutta step
// per sampling interval, the input held (zoh) or linearly interpolated (foh)
// across the interval.
//
// Matrices are column-major blocks of doubles, the host's own layout:
// element (i, j) of an nrows-row matrix lies at i + j*nrows. A vector of
// length k is a k x 1 matrix. The column part of an offset (j*nrows,
// j*stride, k*nrows) is formed in unsigned 32-bit arithmetic and the row part
// is then added at full pointer width, so a matrix handled here holds fewer
// than 2^32 elements; the entry point refuses anything larger.
//
// Floating point: every product element is a running sum that starts at +0.0
// and adds separately rounded products over the inner index in ascending
// order; no fused multiply-add, no reassociation. Each Runge-Kutta step forms
// ((k1 + 2k2) + 2k3) + k4 and divides it by 6.0. Results are bit-identical on
// every platform.
//
// No routine below checks its arguments, allocates or keeps state: that is
// the entry point's job.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ltisim::ode {

// ---- Column-major vector kernel --------------------------------------------
// Counts are unsigned 32-bit; with nrows or ncols zero nothing is read or
// written (for the row moves only ncols counts).

// vect[j] = mat[row + j*nrows], j = 0 .. ncols-1: row `row` of the nrows-row
// matrix mat into a vector. vect and mat are separate arrays.
//     lignetovect(u0, u, L, m, i);   // row i of the L x m matrix u
void lignetovect(double *vect, const double *mat, std::uint32_t nrows, std::uint32_t ncols,
                 int row);

// mat[row + j*nrows] = vect[j], j = 0 .. ncols-1: the vector becomes row
// `row` of mat; no other element of mat is touched. Note the argument order:
// matrix first, vector last.
//     vecttoligne(y, L, p, i, yrow);
void vecttoligne(double *mat, std::uint32_t nrows, std::uint32_t ncols, int row,
                 const double *vect);

// Element by element over an nrows x ncols matrix. res may be the very same
// array as a (and, for sum, as b, or both): the update is then in place.
// Arrays overlapping at an offset are never passed.
void scal(double *res, const double *a, std::uint32_t nrows, std::uint32_t ncols,
          double factor);  // res = a * factor
void divscal(double *res, const double *a, std::uint32_t nrows, std::uint32_t ncols,
             double divisor);  // res = a / divisor
void sum(double *res, const double *a, const double *b, std::uint32_t nrows,
         std::uint32_t ncols);  // res = a + b

// res[i + j*stride] = sum over k ascending of a[i + k*nrows] * b[k + j*stride],
// from +0.0, for i < nrows, j < ncols: a is nrows x ninner; b is read and res
// written with column stride `stride`. With ninner = 0 every output element
// is +0.0 and neither operand is read. res shares storage with neither
// operand.
//     prod(Ax, A, x, n, n, n, 1);    // Ax = A.x, A n x n
void prod(double *res, const double *a, const double *b, std::uint32_t nrows, std::uint32_t ninner,
          std::uint32_t stride, std::uint32_t ncols);

// ---- RK4 sweep -------------------------------------------------------------

// The sweep's working vectors, supplied by the caller: each is written before
// it is read, so their initial contents do not matter. They share storage
// with each other and with no argument of the sweep.
struct rkwork {
    double *x;     // n: the current state
    double *xi;    // n: the state at the start of the interval
    double *u0;    // m: input at the start of the interval
    double *u1;    // m: input at the end of the interval
    double *umid;  // m: input at the midpoint
    double *Ax;    // n: A.xi, shared by the four stages
    double *Bu;    // n: B times the input of the stage being formed
    double *k1;    // n: the four stage increments, times the interval length
    double *k2;    // n
    double *k3;    // n
    double *k4;    // n
    double *ksum;  // n: weighted mean of the increments
    double *Cx;    // p: C times the state of the row being written
    double *Du;    // p: D times the input of the row being written
    double *yrow;  // p: the output row being written
};

// The fifteen working vectors carved from one block of doubles: the entry
// point's host block, or any caller's memory.
//     std::vector<double> block(ltisim::ode::work_doubles(n, m, p));
//     const ltisim::ode::rkwork w = ltisim::ode::carve_work(block.data(), n, m, p);
std::size_t work_doubles(int n, int m, int p);
rkwork carve_work(double *block, int n, int m, int p);

// Simulates from x0 at t[0] over the sample times t[0 .. L-1], one RK4 step
// per interval [t[i], t[i+1]] with dt = t[i+1] - t[i] (zero or negative
// intervals included), and writes row i of y (L x p) = C x_i + D u_i, where
// u_i is row i of u (L x m). method 0 holds u_i across the interval (zoh);
// any other value interpolates from u_i to u_{i+1} (foh), the midpoint stages
// seeing (u_i + u_{i+1}) / 2. After the call work.x holds the state at
// t[L-1] (x0 when L <= 1).
// Shapes: A n x n, B n x m, C p x n, D p x m, t and x0 L and n values; the
// counts are zero or more. NaN and infinite values propagate. Allocates
// nothing.
void rksweep(const double *A, const double *B, const double *C, const double *D, const double *u,
             const double *t, const double *x0, int n, int m, int p, int L, int method, double *y,
             const rkwork &work);

}  // namespace ltisim::ode
