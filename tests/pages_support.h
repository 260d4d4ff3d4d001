// SPDX-License-Identifier: BSD-3-Clause
// What the ensemble tests of both modules share: operands of K pages (or one
// matrix shared by every page) from the tests' generator, and bit patterns
// of whole outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ltisim/matrix.h"
#include "tests/test_support.h"

namespace testsupport {

// K pages of r x c, or one matrix when not paged, from values the sums'
// signs of zero show on (zero_heavy) or from plain random numbers in
// [lo, hi).
struct PagedOperand {
    std::vector<double> values;
    std::size_t rows, cols, K;
    bool paged;
    PagedOperand(Random &rng, std::size_t r, std::size_t c, std::size_t k, bool p, bool zeros,
                 double lo, double hi)
        : values(r * c * (p ? k : 1)), rows(r), cols(c), K(k), paged(p)
    {
        for (double &v : values)
            v = zeros ? zero_heavy(rng) : rng.uniform(lo, hi);
    }
    ltisim::PagesView view() const
    {
        return paged ? ltisim::PagesView(values.data(), rows, cols, K)
                     : ltisim::PagesView(ltisim::MatrixView(values.data(), rows, cols));
    }
    ltisim::MatrixView page(std::size_t k) const { return view().page(k); }
};

inline std::vector<std::uint64_t> bits(const double *v, std::size_t count)
{
    std::vector<std::uint64_t> b(count);
    for (std::size_t i = 0; i < count; ++i)
        b[i] = bits(v[i]);
    return b;
}

inline std::vector<std::uint64_t> bits(const std::vector<double> &v)
{
    return bits(v.data(), v.size());
}

}  // namespace testsupport
