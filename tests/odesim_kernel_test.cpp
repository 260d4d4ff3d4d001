// SPDX-License-Identifier: BSD-3-Clause
// Column-major vector kernel: row moves, element-wise operations in place,
// the product's order of summation, signed zeros, strides and empty counts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ltisim/odesim_routines.h"

namespace {

using Vec = std::vector<double>;
constexpr double sentinel = 1234.5;

TEST(Kernel, RowMoves)
{
    // M = [1 4; 2 5; 3 6], column-major.
    const Vec M{1, 2, 3, 4, 5, 6};
    Vec v(2, sentinel);
    ltisim::ode::lignetovect(v.data(), M.data(), 3, 2, 1);
    EXPECT_EQ(v, (Vec{2, 5}));

    Vec W(6, sentinel);
    const Vec row{7, 8};
    ltisim::ode::vecttoligne(W.data(), 3, 2, 2, row.data());
    EXPECT_EQ(W, (Vec{sentinel, sentinel, 7, sentinel, sentinel, 8}));

    // One row: ncols contiguous values.
    Vec c(3, sentinel);
    ltisim::ode::lignetovect(c.data(), M.data(), 1, 3, 0);
    EXPECT_EQ(c, (Vec{1, 2, 3}));
}

TEST(Kernel, ElementWise)
{
    const Vec a{1, -2, 3, 0.5, -0.0, 6};  // 2 x 3
    const Vec b{1, 2, 3, 4, 5, 6};
    Vec r(6, sentinel);
    ltisim::ode::scal(r.data(), a.data(), 2, 3, -2.0);
    EXPECT_EQ(r, (Vec{-2, 4, -6, -1, 0, -12}));
    EXPECT_FALSE(std::signbit(r[4]));  // -0.0 x -2 = +0.0
    ltisim::ode::divscal(r.data(), b.data(), 3, 2, 4.0);
    EXPECT_EQ(r, (Vec{0.25, 0.5, 0.75, 1, 1.25, 1.5}));
    ltisim::ode::sum(r.data(), a.data(), b.data(), 3, 2);
    EXPECT_EQ(r, (Vec{2, 0, 6, 4.5, 5, 12}));
}

TEST(Kernel, ElementWiseInPlace)
{
    Vec x{1, 2, 3, 4, 5};
    const Vec b{10, 20, 30, 40, 50};
    ltisim::ode::sum(x.data(), x.data(), b.data(), 5, 1);  // onto the first operand
    EXPECT_EQ(x, (Vec{11, 22, 33, 44, 55}));
    Vec z{1, 2, 3, 4, 5};
    ltisim::ode::sum(z.data(), b.data(), z.data(), 5, 1);  // onto the second
    EXPECT_EQ(z, (Vec{11, 22, 33, 44, 55}));
    ltisim::ode::sum(x.data(), x.data(), x.data(), 1, 5);  // both operands
    EXPECT_EQ(x, (Vec{22, 44, 66, 88, 110}));
    ltisim::ode::scal(x.data(), x.data(), 5, 1, 0.5);
    EXPECT_EQ(x, (Vec{11, 22, 33, 44, 55}));
    ltisim::ode::divscal(x.data(), x.data(), 5, 1, 11.0);
    EXPECT_EQ(x, (Vec{1, 2, 3, 4, 5}));
}

TEST(Kernel, EmptyCountsReadAndWriteNothing)
{
    // Null operands: any access would crash.
    for (auto [rows, cols] : {std::pair{0u, 3u}, std::pair{3u, 0u}}) {
        ltisim::ode::scal(nullptr, nullptr, rows, cols, 2.0);
        ltisim::ode::divscal(nullptr, nullptr, rows, cols, 2.0);
        ltisim::ode::sum(nullptr, nullptr, nullptr, rows, cols);
        ltisim::ode::prod(nullptr, nullptr, nullptr, rows, 4, 4, cols);
    }
    ltisim::ode::prod(nullptr, nullptr, nullptr, 0, 0, 0, 0);
    ltisim::ode::lignetovect(nullptr, nullptr, 3, 0, 1);
    ltisim::ode::vecttoligne(nullptr, 3, 0, 1, nullptr);
}

TEST(Kernel, ProductIsMatrixTimesVector)
{
    // [1 3 5; 2 4 6] (1, 10, 100) = (531, 642)
    const Vec a{1, 2, 3, 4, 5, 6}, b{1, 10, 100};
    Vec r(2, sentinel);
    ltisim::ode::prod(r.data(), a.data(), b.data(), 2, 3, 3, 1);
    EXPECT_EQ(r, (Vec{531, 642}));
}

TEST(Kernel, ProductOfEmptyInnerDimensionIsPositiveZero)
{
    Vec r(3, sentinel);
    ltisim::ode::prod(r.data(), nullptr, nullptr, 3, 0, 0, 1);  // operands are not read
    for (double v : r) {
        EXPECT_EQ(v, 0.0);
        EXPECT_FALSE(std::signbit(v));
    }
}

TEST(Kernel, ProductSumsFromPositiveZeroInAscendingOrder)
{
    // Rows of 9 and 11 so that blocked rows and the rows after the last
    // block are both covered. Column k of `a` holds the same value in every
    // row.
    constexpr double tiny = 0x1.0p-53;  // half an ulp of 1
    const double x = 1 + 0x1.0p-30;     // x*x = 1 + 2^-29 + 2^-60, rounds to 1 + 2^-29
    struct Case {
        const char *name;
        Vec column_values, b;
        double expected;
    };
    const Case cases[] = {
        // (0 + -0) + -0 stays +0 only because the sum starts at +0.0.
        {"minus zeros", {-1, 1}, {0.0, -0.0}, 0.0},
        // Ascending: (1 + tiny) + tiny rounds to 1 twice; any other order
        // (tiny + tiny first) gives 1 + 2^-52.
        {"ascending order", {1, tiny, tiny}, {1, 1, 1}, 1.0},
        {"descending terms", {tiny, tiny, 1}, {1, 1, 1}, 1 + 0x1.0p-52},
        // The product x*x is rounded before it is added: a fused
        // multiply-add would leave 2^-60.
        {"no fused multiply-add", {-(1 + 0x1.0p-29), x}, {1, x}, 0.0},
    };
    for (const Case &c : cases) {
        for (unsigned rows : {9u, 11u}) {
            const unsigned k = static_cast<unsigned>(c.b.size());
            Vec a;
            for (double v : c.column_values)
                a.insert(a.end(), rows, v);
            Vec r(rows, sentinel);
            ltisim::ode::prod(r.data(), a.data(), c.b.data(), rows, k, k, 1);
            for (unsigned i = 0; i < rows; ++i) {
                EXPECT_EQ(r[i], c.expected) << c.name << ", row " << i << " of " << rows;
                EXPECT_FALSE(std::signbit(r[i])) << c.name;
            }
        }
    }
}

TEST(Kernel, ProductColumnsUseTheStride)
{
    // a = [1 2; 3 4] (2 x 2); b holds two columns of stride 3: (1, 1, x)
    // and (1, -1, x), where x is never read; res is written with stride 3.
    const Vec a{1, 3, 2, 4};
    const Vec b{1, 1, sentinel, 1, -1, sentinel};
    Vec r(6, sentinel);
    ltisim::ode::prod(r.data(), a.data(), b.data(), 2, 2, 3, 2);
    EXPECT_EQ(r, (Vec{3, 7, sentinel, -1, -1, sentinel}));
}

}  // namespace
