// SPDX-License-Identifier: BSD-3-Clause
// Row-major matrix operations: products, aliasing, signed zeros, empty
// counts, the host-layout identities and the printing format.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "host/standalone.h"
#include "ltisim/lagsim_routines.h"

using namespace ltisim::standalone;

namespace {

using Vec = std::vector<double>;
// Fills destinations before a call. No expected result here contains it, so an element that was
// skipped, or written when it should not be, shows up in the comparison.
constexpr double sentinel = 1234.5;

TEST(Kernel, VectorTimesHostMatrixIsMatrixTimesVector)
{
    // M = [3 5; 7 11] stored column-major as 3, 7, 5, 11; x = (1, 2).
    const Vec M{3, 7, 5, 11}, x{1, 2};
    Vec y(2), scratch(2);
    // x goes in as a 1 x 2 row and M's data reads row-major as [3 7; 5 11], so y[0] = 1*3 + 2*5 =
    // 13 and y[1] = 1*7 + 2*11 = 29.
    ltisim::lag::matprod_1(y.data(), x.data(), M.data(), 1, 2, 2, 2, scratch.data());
    EXPECT_EQ(y, (Vec{13, 29}));
    EXPECT_EQ(scratch, y);  // the scratch holds the product too
}

TEST(Kernel, ProductOfHostMatricesSwapsFactors)
{
    // Host P = [1 2; 3 4], Q = [0 1; 1 0]; row-major P-data . Q-data is Q.P.
    const Vec P{1, 3, 2, 4}, Q{0, 1, 1, 0};
    Vec R(4), scratch(4);
    ltisim::lag::matprod_1(R.data(), P.data(), Q.data(), 2, 2, 2, 2, scratch.data());
    EXPECT_EQ(R, (Vec{3, 1, 4, 2}));  // Q.P = [3 4; 1 2], column-major
}

TEST(Kernel, ProductIntoEitherOperandIsTheTrueProduct)
{
    const Vec L{1, 2, 3, 4, 5, 6};      // 2 x 3
    const Vec Rm{7, 8, 9, 10, 11, 12};  // 3 x 2
    const Vec expected{58, 64, 139, 154};
    ltisim::standalone::Scope scope;
    Vec lhs = L;
    // Element 0 (58) and element 1 (1*8 + 2*10 + 3*12 = 64) both need the first row of L, so
    // storing 58 directly over the 1 would spoil the second sum. The 2 x 2 result fills only the
    // first four of six elements.
    ltisim::lag::matprod(lhs.data(), lhs.data(), Rm.data(), 2, 3, 3, 2);
    EXPECT_EQ(Vec(lhs.begin(), lhs.begin() + 4), expected);
    Vec rhs = Rm;
    ltisim::lag::matprod(rhs.data(), L.data(), rhs.data(), 2, 3, 3, 2);
    EXPECT_EQ(Vec(rhs.begin(), rhs.begin() + 4), expected);
    // One scratch block per call, two calls.
    EXPECT_EQ(scope.taken(), 2u);
    EXPECT_EQ(scope.live(), 0u);  // matprod frees its scratch
}

TEST(Kernel, SumsStartFromPositiveZero)
{
    // Every term is (-1) x (+0) = -0.0; the sum from +0.0 stays +0.0.
    const Vec x{-1.0, -1.0}, M(4, 0.0);
    Vec y(2, sentinel), scratch(2);
    ltisim::lag::matprod_1(y.data(), x.data(), M.data(), 1, 2, 2, 2, scratch.data());
    EXPECT_EQ(y, Vec(2, 0.0));
    // -0.0 == 0.0 holds, so the comparison above cannot tell the zeros apart; only the sign bit
    // can.
    EXPECT_FALSE(std::signbit(y[0]));
    EXPECT_FALSE(std::signbit(y[1]));
}

TEST(Kernel, EmptyInnerDimensionGivesPositiveZeros)
{
    Vec dst(6, sentinel), scratch(6, sentinel);
    // With an inner count of 0 no operand element is read, which is why null operands are
    // accepted, yet all 2 x 3 sums are still written.
    ltisim::lag::matprod_1(dst.data(), nullptr, nullptr, 2, 0, 0, 3, scratch.data());
    for (double v : dst) {
        EXPECT_EQ(v, 0.0);
        EXPECT_FALSE(std::signbit(v));
    }
}

TEST(Kernel, EmptyCountsLeaveTheDestinationUntouched)
{
    ltisim::standalone::Scope scope;
    const Vec src{1, 2, 3, 4};
    Vec dst(4, sentinel);
    for (auto [rows, cols] : {std::pair{0, 2}, std::pair{2, 0}}) {
        ltisim::lag::matcopy(dst.data(), src.data(), rows, cols);
        ltisim::lag::matscalprod(dst.data(), src.data(), rows, cols, 2.0);
        ltisim::lag::matsum(dst.data(), src.data(), src.data(), rows, cols);
        ltisim::lag::matsub(dst.data(), src.data(), src.data(), rows, cols);
        ltisim::lag::mattrans(dst.data(), rows, cols);
        // The inner count stays 2 here: the result itself is empty, unlike an empty inner
        // dimension, which does write zeros.
        ltisim::lag::matprod(dst.data(), src.data(), src.data(), rows, 2, 2, cols);
    }
    ltisim::lag::eye(dst.data(), 0);
    ltisim::lag::zeros(dst.data(), 0);
    EXPECT_EQ(dst, Vec(4, sentinel));
    EXPECT_EQ(scope.live(), 0u);  // empty scratch still obtained and freed
}

TEST(Kernel, ElementwiseInPlace)
{
    Vec a{1, -2, 3}, b{0.5, 0.25, -1};
    ltisim::lag::matsum(a.data(), a.data(), b.data(), 1, 3);
    EXPECT_EQ(a, (Vec{1.5, -1.75, 2}));
    // The destination is the right operand: 1.5 - 0.5, -1.75 - 0.25 and 2 + 1 give back the
    // original a. These fractions are exact in binary, so exact comparison holds.
    ltisim::lag::matsub(b.data(), a.data(), b.data(), 3, 1);
    EXPECT_EQ(b, (Vec{1, -2, 3}));
    // A factor of 0 must still multiply; filling with zeros would lose the sign of -0.0 and the
    // NaN of 0 x infinity.
    ltisim::lag::matscalprod(b.data(), b.data(), 1, 3, 0.0);
    EXPECT_FALSE(std::signbit(b[0]));
    EXPECT_TRUE(std::signbit(b[1]));  // 0 x (-2) = -0.0
    Vec inf{std::numeric_limits<double>::infinity()};
    ltisim::lag::matscalprod(inf.data(), inf.data(), 1, 1, 0.0);
    EXPECT_TRUE(std::isnan(inf[0]));
}

TEST(Kernel, IdentityAndZerosOverwriteEverything)
{
    Vec m(9, sentinel);
    ltisim::lag::eye(m.data(), 3);
    EXPECT_EQ(m, (Vec{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // m still holds the identity, so its ones must be cleared.
    ltisim::lag::zeros(m.data(), 3);
    EXPECT_EQ(m, Vec(9, 0.0));
}

TEST(Kernel, Transposes)
{
    ltisim::standalone::Scope scope;
    Vec m{1, 2, 3, 4, 5, 6};  // [1 2 3; 4 5 6]
    // The counts describe the shape before the call; afterwards the data is the 3 x 2 matrix [1 4;
    // 2 5; 3 6].
    ltisim::lag::mattrans(m.data(), 2, 3);
    EXPECT_EQ(m, (Vec{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(scope.live(), 0u);

    Vec v{1, 2, 3}, scratch(3);
    ltisim::lag::mattrans_1(v.data(), 1, 3, scratch.data());
    EXPECT_EQ(v, (Vec{1, 2, 3}));
    Vec back{1, 4, 2, 5, 3, 6};
    Vec scratch6(6);
    // Undoes the transposition above, from 3 x 2 to 2 x 3.
    ltisim::lag::mattrans_1(back.data(), 3, 2, scratch6.data());
    EXPECT_EQ(back, (Vec{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(scratch6, back);
}

TEST(Kernel, DispFormat)
{
    ltisim::standalone::Scope scope;
    const Vec m{1, -0.5};
    ltisim::lag::disp(m.data(), 1, 2);
    // Ten decimals, a tab after each element including the last, a newline per row and one more to
    // close.
    EXPECT_EQ(scope.printed(), "1.0000000000\t-0.5000000000\t\n\n");
    ltisim::standalone::Scope empty;
    ltisim::lag::disp(m.data(), 2, 0);
    // Two empty rows plus the closing newline.
    EXPECT_EQ(empty.printed(), "\n\n\n");
}

}  // namespace
