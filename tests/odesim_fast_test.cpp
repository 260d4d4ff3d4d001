// SPDX-License-Identifier: BSD-3-Clause
// The sweep's plan object on the instruction set this run asks for (ctest
// runs the program once per set), against the independent re-derivation of
// the step: every state count its
// kernels treat apart (registers up to eight states, blocks of vectors with
// narrower tails beyond), zoh and foh, bit for bit; y alone, and y beside the
// states it was formed from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/call_host.h"
#include "common/simd/isa.h"
#include "odesim/plan.h"
#include "tests/reference/odesim.h"

namespace {

using Vec = std::vector<double>;

constexpr double sentinel = 1234.5;

struct Outputs {
    Vec y, x;
};

// y of the fast sweep and, with keep, the states: in a block of exactly L x n
// doubles (a sanitizer sees a write past it), or when that is empty a
// pointer to one sentinel, as a host may give for an empty array, which must
// stay as it is.
Outputs fast(const oref::System &s, int method, bool keep)
{
    const ltisim::Interrupt never;
    ltisim::ode::Sweep sweep(
        ltisim::ode::System{s.A.data(), s.B.data(), s.C.data(), s.D.data(), s.n, s.m, s.p},
        ltisim::ode::Samples{s.u.data(), s.t.data(), s.L}, method, never);
    std::vector<unsigned char> block(sweep.bytes());
    Outputs out{Vec(static_cast<std::size_t>(s.L) * s.p, sentinel),
                Vec(keep ? static_cast<std::size_t>(s.L) * s.n : 0, sentinel)};
    double untouched = sentinel;
    double *states = !keep ? nullptr : out.x.empty() ? &untouched : out.x.data();
    sweep.run(block.data(), s.x0.data(), out.y.data(), states);
    EXPECT_EQ(oref::bits(untouched), oref::bits(sentinel)) << "wrote through an empty states array";
    return out;
}

::testing::AssertionResult same_bits(const char *what, const Vec &got, const Vec &want)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure()
               << what << ": " << got.size() << " elements, the reference has " << want.size();
    for (std::size_t e = 0; e < got.size(); ++e)
        if (oref::bits(got[e]) != oref::bits(want[e]))
            return ::testing::AssertionFailure()
                   << what << " element " << e << ": " << got[e] << " vs " << want[e];
    return ::testing::AssertionSuccess();
}

// y alone, y beside the states and the states themselves, zoh and foh, all
// against the reference.
void expect_reference(const oref::System &s)
{
    for (int method : {0, 1}) {
        Vec want_x;
        const Vec want_y = oref::simulate(s, method != 0, &want_x);
        const Outputs alone = fast(s, method, false), kept = fast(s, method, true);
        const std::string where = std::string(ltisim::simd::name(ltisim::simd::choose())) +
                                  " n = " + std::to_string(s.n) + " m = " + std::to_string(s.m) +
                                  " p = " + std::to_string(s.p) + " L = " + std::to_string(s.L) +
                                  " method " + std::to_string(method);
        ASSERT_TRUE(same_bits("y", alone.y, want_y)) << where;
        ASSERT_TRUE(same_bits("y beside x", kept.y, want_y)) << where;
        ASSERT_TRUE(same_bits("x", kept.x, want_x)) << where;
    }
}

// A random system of the given counts, A scaled so that the states stay
// moderate over the grid.
oref::System shaped(oref::Random &rng, int n, int m, int p, int L)
{
    oref::System s;
    s.n = n;
    s.m = m;
    s.p = p;
    s.L = L;
    auto fill = [&](Vec &v, std::size_t count, double scale) {
        v.resize(count);
        for (double &e : v)
            e = rng.uniform(-scale, scale);
    };
    fill(s.A, static_cast<std::size_t>(n) * n, 2.0 / (n + 1));
    fill(s.B, static_cast<std::size_t>(n) * m, 1.0);
    fill(s.C, static_cast<std::size_t>(p) * n, 1.0);
    fill(s.D, static_cast<std::size_t>(p) * m, 1.0);
    fill(s.u, static_cast<std::size_t>(L) * m, 1.0);
    fill(s.x0, n, 1.0);
    s.t.resize(L);
    double now = rng.uniform(-1, 1);
    for (double &e : s.t) {
        e = now;
        now += rng.uniform(0, 0.5);
    }
    return s;
}

TEST(Fast, EveryKernelMatchesTheReference)
{
    oref::Random rng(31337);
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 33, 41})
        for (int trial = 0; trial < 3; ++trial)
            expect_reference(shaped(rng, n, 1 + rng.below(5), 1 + rng.below(5), 2 + rng.below(29)));
}

// The register kernels start each product's sum from its first term, where
// the description's sums start from +0.0; the states and outputs must not
// show it. Systems of zeros of either sign and exact small values, with now
// and then one NaN of its own payload or one infinity, zoh and foh.
TEST(Fast, SignedZerosAndNaNPayloadsAsTheReference)
{
    oref::Random rng(1618);
    for (int n : {1, 2, 3, 4, 5, 8, 9})
        for (int trial = 0; trial < 40; ++trial) {
            oref::System s = shaped(rng, n, 1 + rng.below(2), 1, 6);
            for (Vec *v : {&s.A, &s.B, &s.C, &s.D, &s.u, &s.x0})
                testsupport::fill_zero_heavy(rng, *v);
            for (int i = 0; i < s.L; ++i)
                s.t[i] = 0.5 * i;
            if (const int kind = rng.below(3); kind < 2) {
                Vec *where[] = {&s.A, &s.B, &s.x0, &s.u};
                Vec &v = *where[rng.below(4)];
                v[rng.below(static_cast<int>(v.size()))] = testsupport::special_value(rng, kind == 0);
            }
            expect_reference(s);
        }
}

TEST(Fast, EmptyCounts)
{
    // No samples (with register and memory states), no states, no inputs,
    // no outputs, one sample, and nothing at all but samples.
    const struct {
        int n, m, p, L;
    } cases[] = {
        {3, 2, 2, 0}, {12, 2, 2, 0}, {0, 2, 3, 5}, {3, 0, 2, 5}, {11, 0, 2, 5},
        {3, 2, 0, 5}, {10, 2, 0, 5}, {5, 1, 1, 1}, {9, 1, 2, 1}, {0, 0, 0, 4},
    };
    oref::Random rng(4242);
    for (const auto &c : cases)
        expect_reference(shaped(rng, c.n, c.m, c.p, c.L));
}

}  // namespace
