// SPDX-License-Identifier: BSD-3-Clause
// NumPy arrays as the C++ API's views, spans and results, without copies.
//
// The Python layer (ltisim/_arrays.py) hands every operand over in the C++
// API's own layout: Fortran-contiguous float64 with the plug-in's shape, a
// third axis for pages (rows x cols x K). The arguments are declared
// noconvert, so an array in any other layout is a TypeError here, never a
// silent copy.
#pragma once

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

#include <cstddef>
#include <span>
#include <vector>

#include "ltisim/error.h"
#include "ltisim/matrix.h"

namespace ltisim::python {

namespace nb = nanobind;

using In = nb::ndarray<const double, nb::device::cpu, nb::f_contig>;
using Out = nb::ndarray<double, nb::device::cpu, nb::f_contig>;

// An operand as a matrix: a vector (1-D) as a column.
inline MatrixView matrix(const In &a)
{
    return {a.data(), a.ndim() >= 1 ? a.shape(0) : 1, a.ndim() >= 2 ? a.shape(1) : 1};
}

// An ensemble's operand: three axes are pages, fewer one shared matrix.
inline PagesView pages(const In &a)
{
    if (a.ndim() == 3)
        return PagesView(a.data(), a.shape(0), a.shape(1), a.shape(2));
    return PagesView(matrix(a));
}

inline std::span<const double> values(const In &a) { return {a.data(), a.size()}; }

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
        out.append(nb::make_tuple(w.identifier, w.message));
    return out;
}

}  // namespace ltisim::python
