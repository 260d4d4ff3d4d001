// SPDX-License-Identifier: BSD-3-Clause
// NumPy arrays as the C++ API's views, spans and results.
//
// An operand is any float64 array (the Python layer converts other types,
// once); one whose memory already is the core's layout (a matrix in
// Fortran order, a contiguous vector, a stack of K column-major pages on
// the last axis) is read in place, through a view; one in any other
// layout (C order, a slice with steps) is copied once into that layout, a
// block the call owns. The arguments are declared noconvert: an array of
// another type is a TypeError here, never a silent conversion.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ltisim/error.h"
#include "ltisim/matrix.h"

namespace ltisim::python {

namespace nb = nanobind;

using In = nb::ndarray<const double, nb::device::cpu>;
using Out = nb::ndarray<double, nb::device::cpu, nb::f_contig>;

// The operands of one call as views: the caller's memory, or copies kept
// until the call ends. Vectors (one axis) are columns; three axes are
// pages (rows x cols x K).
class Operands {
public:
    MatrixView matrix(const In &a)
    {
        const std::size_t r = a.ndim() >= 1 ? a.shape(0) : 1, c = a.ndim() >= 2 ? a.shape(1) : 1;
        return {laid_out(a, r, c, 1), r, c};
    }
    PagesView pages(const In &a)
    {
        if (a.ndim() != 3)
            return PagesView(matrix(a));
        return PagesView(laid_out(a, a.shape(0), a.shape(1), a.shape(2)), a.shape(0), a.shape(1),
                         a.shape(2));
    }
    std::span<const double> values(const In &a) { return {matrix(a).data, a.size()}; }

private:
    std::vector<std::vector<double>> copies_;

    // a's values column-major, page after page: a's own memory when it is
    // laid out so already (a dimension of one may have any stride).
    const double *laid_out(const In &a, std::size_t rows, std::size_t cols, std::size_t pages)
    {
        const std::size_t shape[3] = {rows, cols, pages};
        std::int64_t stride[3] = {0, 0, 0};
        bool in_place = true;
        std::int64_t expected = 1;
        for (std::size_t i = 0; i < a.ndim() && i < 3; ++i) {
            stride[i] = a.stride(i);
            if (shape[i] != 1 && stride[i] != expected)
                in_place = false;
            expected *= std::int64_t(shape[i]);
        }
        if (in_place)
            return a.data();
        std::vector<double> &copy = copies_.emplace_back(rows * cols * pages);
        double *to = copy.data();
        for (std::size_t k = 0; k < pages; ++k)
            for (std::size_t j = 0; j < cols; ++j)
                for (std::size_t i = 0; i < rows; ++i)
                    *to++ = a.data()[std::int64_t(i) * stride[0] + std::int64_t(j) * stride[1] +
                                     std::int64_t(k) * stride[2]];
        return copy.data();
    }
};

// The last value of a vector (a view with any stride).
inline double last(const In &a) { return a.data()[std::int64_t(a.size() - 1) * a.stride(0)]; }

// An output the caller made; an absent one (None) is empty: not computed.
inline std::span<double> into(const Out &a)
{
    return a.is_valid() ? std::span<double>(a.data(), a.size()) : std::span<double>();
}

// Owned values as a NumPy array that keeps them: no copy.
inline nb::ndarray<nb::numpy, double> give(std::vector<double> &&values, std::size_t ndim,
                                           const std::size_t *shape, const std::int64_t *strides)
{
    auto *held = new std::vector<double>(std::move(values));
    nb::capsule owner(held, [](void *p) noexcept { delete static_cast<std::vector<double> *>(p); });
    return nb::ndarray<nb::numpy, double>(held->data(), ndim, shape, owner, strides);
}

// The warnings of a call as (identifier, message) pairs.
inline nb::list warning_list(const std::vector<Warning> &warnings)
{
    nb::list out;
    for (const Warning &w : warnings)
        out.append(nb::make_tuple(w.identifier(), w.message()));
    return out;
}

}  // namespace ltisim::python
