// SPDX-License-Identifier: BSD-3-Clause
// Both simulators as C++ functions: values in (std::span, or a Matrix that
// names its rows and columns), an owned column-major result out, errors as
// simhost::Error carrying the very message and identifier the plug-ins give.
// Every call goes through the plug-ins' own entry points on the standalone
// host, so the results are the plug-ins' bits, the checks are theirs, and
// the per-sample loops allocate nothing. Link ltisim::lagsim_core,
// ltisim::odesim_core and ltisim::standalone_host.
//
//     ltisim::Matrix A(1, 1, {-1.0});
//     auto r = ltisim::lagsim(A, B, Ad, Bd, 0.5, u, t, 1.5, x0);   // r.X, r.U
//     ltisim::Matrix y = ltisim::odesim(A, B, C, D, U, t, x0, ltisim::Hold::foh);
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "host/standalone.h"
#include "lagsim/simulation.h"
#include "odesim/odesim.h"

namespace ltisim {

// A rows x cols matrix of doubles, column-major: element (i, j) at
// values[i + j * rows].
struct Matrix {
    std::size_t rows = 0, cols = 0;
    std::vector<double> values;

    Matrix() = default;
    Matrix(std::size_t r, std::size_t c, std::vector<double> v = {})
        : rows(r), cols(c), values(v.empty() ? std::vector<double>(r * c, 0.0) : std::move(v))
    {
        if (values.size() != rows * cols)
            throw simhost::Error("ltisim::Matrix: " + std::to_string(values.size()) +
                                 " values for " + std::to_string(rows) + " x " +
                                 std::to_string(cols));
    }
    double operator()(std::size_t i, std::size_t j) const { return values[i + j * rows]; }
};

// The states at the sample times (n x N, column k at t[k]) and the input
// applied there (N values).
struct LagsimResult {
    Matrix X;
    std::vector<double> U;
};

enum class Hold { zoh, foh };

namespace detail {

inline simhost::Array array(const Matrix &m)
{
    return simhost::matrix(m.rows, m.cols, m.values);
}

// A vector as a column of its own length.
inline simhost::Array column(std::span<const double> v)
{
    return simhost::matrix(v.size(), 1, std::vector<double>(v.begin(), v.end()));
}

inline Matrix matrix_of(const simhost::Array &a)
{
    return Matrix(a.rows(), a.cols(), a.numel() == 0 ? std::vector<double>() : a.values());
}

inline std::vector<simhost::Array> call(simhost::MexFunction entry, int outputs,
                                        const std::vector<simhost::Array> &args)
{
    simhost::CallResult r = simhost::call(entry, outputs, args);
    if (!r.ok)
        throw simhost::Error(r.error, r.error_id);
    return std::move(r.outputs);
}

}  // namespace detail

// [X, U] = lagsim(A, B, Ad, Bd, h, u, t, tau, x0): the delayed-input
// simulation. A and Ad are n x n; B, Bd and x0 hold n values; u and t hold
// one value per sample time.
inline LagsimResult lagsim(const Matrix &A, std::span<const double> B, const Matrix &Ad,
                           std::span<const double> Bd, double h, std::span<const double> u,
                           std::span<const double> t, double tau, std::span<const double> x0)
{
    using detail::column;
    const std::vector<simhost::Array> out = detail::call(
        ::lagsim::mexFunction, 2,
        {detail::array(A), column(B), detail::array(Ad), column(Bd), simhost::scalar(h),
         column(u), column(t), simhost::scalar(tau), column(x0)});
    LagsimResult r{detail::matrix_of(out[0]), {}};
    if (out[1].numel() > 0)
        r.U = out[1].values();
    return r;
}

// X = lagsim(A1, B1, A2, B2, u, x0): the two-stage recurrence.
inline Matrix lagsim_recurrence(const Matrix &A1, std::span<const double> B1, const Matrix &A2,
                                std::span<const double> B2, std::span<const double> u,
                                std::span<const double> x0)
{
    using detail::column;
    return detail::matrix_of(detail::call(
        ::lagsim::mexFunction, 1,
        {detail::array(A1), column(B1), detail::array(A2), column(B2), column(u),
         column(x0)})[0]);
}

// y = odesim(A, B, C, D, u, t, x0, method): A n x n, B n x m, C p x n,
// D p x m, u L x m (row k the input at t[k]), t L values, x0 n values;
// y is L x p.
inline Matrix odesim(const Matrix &A, const Matrix &B, const Matrix &C, const Matrix &D,
                     const Matrix &u, std::span<const double> t, std::span<const double> x0,
                     Hold hold = Hold::zoh)
{
    return detail::matrix_of(detail::call(
        ::odesim::mexFunction, 1,
        {detail::array(A), detail::array(B), detail::array(C), detail::array(D),
         detail::array(u), detail::column(t),
         simhost::matrix(1, x0.size(), std::vector<double>(x0.begin(), x0.end())),
         simhost::scalar(hold == Hold::foh ? 1.0 : 0.0)})[0]);
}

}  // namespace ltisim
