// SPDX-License-Identifier: BSD-3-Clause
// lagsim's plan object on the instruction set this run asks for (ctest runs
// the program once per set), against the independent re-derivations: every state count the kernels treat apart
// (registers up to eight states, blocks of vectors with narrower tails
// beyond), remainders of exactly zero (where the Euler step may be left
// out) beside fractional ones, and the values for which it must not be.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "common/call_host.h"
#include "common/simd/isa.h"
#include "lagsim/propagation.h"
#include "tests/reference/lagsim.h"

namespace {

using Vec = std::vector<double>;
const double inf = std::numeric_limits<double>::infinity();
const ltisim::Interrupt never;

// The plan object as the entry point drives it, on the grid t.
Vec propagate(const Vec &A, const Vec &B, const Vec &Ad, const Vec &Bd, const Vec &u, double h,
              const Vec &t, const Vec &x0, int n)
{
    const int N = static_cast<int>(t.size());
    ltisim::lag::Propagation sim(ltisim::lag::Plant{A.data(), B.data(), Ad.data(), Bd.data(), n},
                                 ltisim::lag::Grid{t.data(), u.data(), N}, h, never);
    std::vector<unsigned char> plan(sim.plan_bytes());
    sim.plan(plan.data());
    std::vector<unsigned char> run(sim.run_bytes());
    Vec X(static_cast<std::size_t>(n) * N, 1234.5);
    sim.run(run.data(), x0.data(), X.data(), nullptr);
    return X;
}

// The recurrence's plan object over all of u.
Vec recurrence(const Vec &A1, const Vec &B1, const Vec &A2, const Vec &B2, const Vec &u,
               const Vec &x0, int n)
{
    const int N = static_cast<int>(u.size());
    ltisim::lag::RecurrenceRun run(
        ltisim::lag::Recurrence{A1.data(), B1.data(), A2.data(), B2.data(), n}, never);
    std::vector<unsigned char> block(run.bytes());
    Vec X(static_cast<std::size_t>(n) * N, 1234.5);
    run.run(block.data(), u.data(), N, x0.data(), X.data());
    return X;
}

// z = A1 z + B1 u; X(:, i) = z; z = A2 z + B2 u, every sum from +0.0.
Vec reference_recurrence(const Vec &A1, const Vec &B1, const Vec &A2, const Vec &B2, const Vec &u,
                         const Vec &x0, int n)
{
    Vec want, z = x0;
    for (const double ui : u) {
        Vec p = ref::matvec(A1, z, n);
        for (int r = 0; r < n; ++r)
            z[r] = p[r] + B1[r] * ui;
        want.insert(want.end(), z.begin(), z.end());
        p = ref::matvec(A2, z, n);
        for (int r = 0; r < n; ++r)
            z[r] = p[r] + B2[r] * ui;
    }
    return want;
}

std::string set() { return ltisim::simd::name(ltisim::simd::choose()); }

Vec random(ref::Random &rng, std::size_t count, double scale)
{
    Vec v(count);
    for (double &e : v)
        e = rng.uniform(-scale, scale);
    return v;
}

void expect_same(const Vec &got, const Vec &want, const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t e = 0; e < got.size(); ++e)
        ASSERT_EQ(ref::bits(got[e]), ref::bits(want[e]))
            << what << " element " << e << ": " << got[e] << " vs " << want[e];
}

TEST(Fast, PropagationMatchesTheReference)
{
    ref::Random rng(4242);
    const double h = 0.125;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 17, 33})
        for (int trial = 0; trial < 2; ++trial) {
            const int N = 25;
            const auto nn = static_cast<std::size_t>(n) * n;
            const Vec A = random(rng, nn, 1.0 / n), Ad = random(rng, nn, 1.0 / n);
            const Vec B = random(rng, n, 1.0), Bd = random(rng, n, 0.2);
            const Vec x0 = random(rng, n, 1.0), u = random(rng, N, 2.0);
            // Intervals of whole base steps only (remainder +0.0) and of
            // a fraction more; repeated times now and then.
            Vec t{0.0};
            for (int i = 1; i < N; ++i)
                t.push_back(t.back() + (rng.below(5) == 0 ? 0.0 : h * (1 + rng.below(4))) +
                            (trial == 1 && rng.below(2) == 0 ? 0.05 : 0.0));
            const std::string what =
                set() + " n = " + std::to_string(n) + " trial " + std::to_string(trial);
            expect_same(propagate(A, B, Ad, Bd, u, h, t, x0, n),
                        ref::propagate(A, B, Ad, Bd, u, h, t, x0, n), what);
        }
}

TEST(Fast, EulerStepKeptWhereLeavingItOutWouldChangeTheResult)
{
    // Remainders of exactly zero everywhere, and values for which
    // (A y + B u) * 0 is not zero: an infinite input, an infinite or NaN
    // entry of A, a state so large that A y overflows, an infinite state.
    const double h = 0.5;
    const Vec t{0, 0.5, 1.0, 1.5};
    struct Case {
        const char *name;
        Vec A, B, u, x0;
    };
    const Case cases[] = {
        {"infinite input", {-1, 0.5, 0.25, -1}, {1, 1}, {1, inf, 1, 1}, {1, 2}},
        {"infinite A", {-1, inf, 0.25, -1}, {1, 1}, {1, 1, 1, 1}, {1, 2}},
        {"NaN A",
         {-1, 0.5, std::numeric_limits<double>::quiet_NaN(), -1},
         {1, 1},
         {1, 1, 1, 1},
         {1, 2}},
        {"A y overflows", {-1, 1e300, 1e300, -1}, {1, 1}, {1, 1, 1, 1}, {1e300, 1e300}},
        // A so small that the bound on y would be past DBL_MAX: a state
        // that became infinite must still take the step (0 * inf is NaN).
        {"tiny A, infinite state",
         {-1e-301, 2e-301, 3e-301, 1e-301},
         {1e-301, 1e-301},
         {1, 1, 1, 1},
         {inf, 1}},
        {"finite throughout", {-1, 0.5, 0.25, -1}, {1, 1}, {1, -2, 3, 1}, {1, 2}},
    };
    const Vec Ad{0.5, 0.125, 0.0625, 0.5}, Bd{0.25, 0.5};
    for (const Case &c : cases)
        expect_same(propagate(c.A, c.B, Ad, Bd, c.u, h, t, c.x0, 2),
                    ref::propagate(c.A, c.B, Ad, Bd, c.u, h, t, c.x0, 2), set() + " " + c.name);
}

TEST(Fast, RecurrenceMatchesTheReference)
{
    ref::Random rng(777);
    for (int n : {1, 2, 3, 5, 8, 9, 12, 17, 33}) {
        const auto nn = static_cast<std::size_t>(n) * n;
        const Vec A1 = random(rng, nn, 1.0 / n), A2 = random(rng, nn, 1.0 / n);
        const Vec B1 = random(rng, n, 1.0), B2 = random(rng, n, 1.0);
        const Vec x0 = random(rng, n, 1.0), u = random(rng, 9, 1.0);
        expect_same(recurrence(A1, B1, A2, B2, u, x0, n),
                    reference_recurrence(A1, B1, A2, B2, u, x0, n), set() + " n = " + std::to_string(n));
    }
}

// The register kernels start each product's sum from its first term, where
// the description's sums start from +0.0: only a zero's sign can differ, and
// the kept states must show none of it. Systems of zeros of either sign and
// exact small values (every product and sum a signed zero somewhere), with
// now and then one NaN of its own payload or one infinity, on grids of whole
// steps (the Euler step left out) and with remainders, and the recurrence.
TEST(Fast, SignedZerosAndNaNPayloadsAsTheReference)
{
    ref::Random rng(2718);
    const double h = 0.5;
    const Vec whole{0, 0.5, 1.0, 1.0, 2.0, 2.5, 3.0, 4.5}, partial{0, 0.75, 1.0, 1.0, 2.25, 3.0};
    for (int n : {1, 2, 3, 4, 5, 8, 9, 16})
        for (int trial = 0; trial < 60; ++trial) {
            const auto nn = static_cast<std::size_t>(n) * n;
            Vec A(nn), B(n), Ad(nn), Bd(n), x0(n), u(whole.size());
            for (Vec *v : {&A, &B, &Ad, &Bd, &x0, &u})
                testsupport::fill_zero_heavy(rng, *v);
            // Two thirds of the cases have one special entry.
            if (const int kind = rng.below(3); kind < 2) {
                Vec *where[] = {&A, &B, &Ad, &Bd, &x0, &u};
                Vec &v = *where[rng.below(6)];
                v[rng.below(static_cast<int>(v.size()))] = testsupport::special_value(rng, kind == 0);
            }
            const std::string what =
                set() + " n = " + std::to_string(n) + " trial " + std::to_string(trial);
            for (const Vec *t : {&whole, &partial})
                expect_same(propagate(A, B, Ad, Bd, u, h, *t, x0, n),
                            ref::propagate(A, B, Ad, Bd, u, h, *t, x0, n), what);
            expect_same(recurrence(A, B, Ad, Bd, u, x0, n),
                        reference_recurrence(A, B, Ad, Bd, u, x0, n), what + " recurrence");
        }
}

}  // namespace
