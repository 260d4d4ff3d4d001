// SPDX-License-Identifier: BSD-3-Clause
// The plan of a grid: the interval split, the distinct whole-step counts and
// the tables kept for them, the memory a plan takes, and the merge outside
// its conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "common/layout.h"
#include "common/simd/isa.h"
#include "lagsim/kernels.h"
#include "lagsim/plan.h"
#include "ltisim/lagsim_routines.h"
#include "tests/reference/lagsim.h"

namespace {

using Vec = std::vector<double>;
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Plan, IntervalSplit)
{
    const struct {
        double dt, h;
        int steps;
        double rem;
        bool ok;
    } cases[] = {
        {1.0, 0.5, 2, 0.0, true},
        {1.2, 0.5, 2, 0.19999999999999996, true},
        {0.3, 0.1, 2, 0.09999999999999998, true},        // 0.3 / 0.1 = 2.9999999999999996
        {0.7, 0.01, 70, -1.1102230246251565e-16, true},  // rounds to exactly 70
        {1.0, 5.0, 0, 1.0, true},
        {-5e-7, 0.5, 0, -5e-7, true},  // a merged grid's step back, shorter than h
        {-0.5, 0.5, 0, -0.5, false},   // a whole base step back: no count
        {2147483648.0, 1.0, 0, 2147483648.0, false},
        {2147483647.0, 1.0, 2147483647, 0.0, true},
        {1.0, 0.0, 0, 1.0, false},
        {1.0, -0.5, 0, 1.0, false},
        {1.0, inf, 0, 1.0, false},
        {1.0, nan, 0, 1.0, false},
        {nan, 0.5, 0, nan, false},
    };
    for (const auto &c : cases) {
        const ltisim::lag::Split s = ltisim::lag::split(c.dt, c.h);
        EXPECT_EQ(s.steps, c.steps) << c.dt << " / " << c.h;
        EXPECT_EQ(ref::bits(s.rem), ref::bits(c.rem)) << c.dt << " / " << c.h;
        EXPECT_EQ(s.ok, c.ok) << c.dt << " / " << c.h;
    }
}

// Plans the grid t with base step h in memory of its own.
struct Planned {
    std::vector<unsigned char> block;
    ltisim::lag::Steps steps;
    Planned(const Vec &t, double h)
    {
        const int N = static_cast<int>(t.size());
        const auto lay = [&](ltisim::Layout &l) { ltisim::lag::place(l, steps, N - 1); };
        block.resize(ltisim::measure(lay));
        ltisim::carve(block.data(), lay);
        ltisim::lag::plan_grid(steps, t.data(), N, h, ltisim::Interrupt{});
    }
    int count(int interval) const { return steps.counts[steps.entry(interval)]; }
};

TEST(Plan, DistinctCountsAndSlots)
{
    // A uniform grid has one count; a grid with a few lengths, one per length.
    const Planned uniform({0, 1, 2, 3, 4}, 0.25);
    EXPECT_EQ(uniform.steps.distinct, 1);
    EXPECT_EQ(uniform.steps.counts[0], 4);
    EXPECT_TRUE(uniform.steps.uniform);
    const Planned few({0, 1, 1, 3.5, 4.5, 4.75}, 0.25);
    ASSERT_EQ(few.steps.distinct, 4);
    EXPECT_EQ(std::vector<int>(few.steps.counts, few.steps.counts + 4),
              (std::vector<int>{0, 1, 4, 10}));
    EXPECT_EQ(few.steps.kmax, 10);
    EXPECT_EQ(few.steps.longest, 2.5);
    const int few_counts[] = {4, 0, 10, 4, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(few.count(i), few_counts[i]) << i;

    // Many distinct counts (beyond what is collected on the fly), repeated
    // and out of order: every interval still maps to its own count. A short
    // grid sorts them; a long one (over 2^18 intervals) marks them by bits,
    // here up to the largest count the entry point allows, 2^24, and within
    // the same and the next 64-bit word.
    ref::Random rng(7);
    for (const int intervals : {200, 300000}) {
        Vec t{0.0};
        std::vector<int> expected;
        for (int i = 0; i < intervals; ++i) {
            const int k = i % 1000 == 999 ? ltisim::lag::max_steps - rng.below(70)
                          : i % 100 == 99 ? 64 * rng.below(4) + 63
                                          : rng.below(60) + 40 * (intervals > 1000);
            expected.push_back(k);
            t.push_back(t.back() + k + 0.5);
        }
        const Planned many(t, 1.0);
        std::vector<int> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        EXPECT_EQ(std::vector<int>(many.steps.counts, many.steps.counts + many.steps.distinct),
                  sorted);
        for (int i = 0; i < intervals; ++i)
            ASSERT_EQ(many.count(i), expected[static_cast<std::size_t>(i)]) << i;
    }
}

// The planner repeats the split of a length it saw last, or the one before
// that, without dividing again: every interval must still get exactly its
// own split, and the marks (the longest interval, the first one a rounding
// short of a whole step) must fall on the first interval that earns them.
// Lengths that alternate, come back after a third, and differ from a seen
// one in the last bit only.
TEST(Plan, RepeatedLengthsKeepTheirOwnSplitAndMarks)
{
    // s: an interval of a that ends one unit in the last place early, a
    // rounding short of 3 whole steps; the interval after it is then a
    // little longer than a. The first grid is alike for 5000 intervals
    // (nothing written while that lasts) before its lengths vary; the
    // second is alike throughout.
    const double h = 0.25, a = 0.75, b = 0.5, s = -1.0;
    Vec varied(5000, a);
    for (const double d : {b, a, b, b, 1.25, a, b, s, a, s, b, 1.25, a})
        varied.push_back(d);
    const struct {
        Vec lengths;
        int kmax;
        double longest;
        int short_by_rounding;
    } grids[] = {{varied, 5, 1.25, 5007}, {Vec(100, b), 2, b, -1}};
    for (const auto &g : grids) {
        Vec t{0.0};
        for (const double d : g.lengths)
            t.push_back(d == s ? std::nextafter(t.back() + a, 0.0) : t.back() + d);
        const int intervals = static_cast<int>(g.lengths.size());
        std::vector<unsigned char> block;
        ltisim::lag::Steps steps;
        const auto lay = [&](ltisim::Layout &l) { ltisim::lag::place(l, steps, intervals); };
        block.resize(ltisim::measure(lay));
        ltisim::carve(block.data(), lay);
        ltisim::lag::StepPlanner planner(steps, h, ltisim::Interrupt{});
        planner.watch_rounding(1e-12);
        planner.add_times(t.data(), intervals + 1);
        planner.finish();
        for (int i = 0; i < intervals; ++i) {
            const ltisim::lag::Split want = ltisim::lag::split(t[i + 1] - t[i], h);
            ASSERT_EQ(steps.counts[steps.entry(i)], want.steps) << i;
            ASSERT_EQ(ref::bits(steps.remainder(i)), ref::bits(want.rem)) << i;
        }
        EXPECT_EQ(steps.kmax, g.kmax);
        EXPECT_EQ(steps.longest, g.longest);
        EXPECT_EQ(steps.short_by_rounding, g.short_by_rounding);
        if (g.short_by_rounding >= 0) {
            EXPECT_EQ(steps.short_from, t[g.short_by_rounding]);
        }
    }
}

// The tables of a plan that keeps `counts` (ascending), in memory of its own.
struct Built {
    std::vector<unsigned char> block;
    ltisim::lag::Tables tables;
    Built(std::vector<int> counts, const Vec &Ad, const Vec &Bd, int n)
    {
        ltisim::lag::Steps s;
        s.counts = counts.data();
        s.distinct = static_cast<int>(counts.size());
        s.kmax = counts.empty() ? 0 : counts.back();
        const ltisim::lag::Kernels &k = ltisim::lag::kernels();
        const auto lay = [&](ltisim::Layout &l) {
            ltisim::lag::place(l, tables, s, n, k.registers(n));
        };
        block.resize(ltisim::measure(lay));
        ltisim::carve(block.data(), lay);
        k.build_tables(s, ltisim::lag::Plant{nullptr, nullptr, Ad.data(), Bd.data(), n}, tables,
                       ltisim::Interrupt{});
    }
    double F(int slot, int n, int row, int col) const
    {
        return tables.entryF(slot, n)[col * tables.stride + row];
    }
    double G(int slot, int row) const { return tables.entryG(slot)[row]; }
};

TEST(Plan, TablesKeepOnlyTheCountsUsedWithTheSameBits)
{
    // Entries of a few counts, walked through the chain buffers, equal the
    // same entries of the whole chain 0..K.
    const int n = 3, K = 12;
    ref::Random rng(11);
    Vec Ad(n * n), Bd(n);
    for (double &v : Ad)
        v = rng.uniform(-0.6, 0.6);
    for (double &v : Bd)
        v = rng.uniform(-1, 1);
    std::vector<int> all(K + 1);
    for (int k = 0; k <= K; ++k)
        all[static_cast<std::size_t>(k)] = k;
    const Built whole(all, Ad, Bd, n);
    for (const std::vector<int> &kept : {std::vector<int>{0, 3, 7, 12}, std::vector<int>{1, 2, 12},
                                         std::vector<int>{5}, std::vector<int>{12}}) {
        const Built part(kept, Ad, Bd, n);
        for (std::size_t s = 0; s < kept.size(); ++s) {
            const int k = kept[s];
            const int slot = static_cast<int>(s);
            for (int e = 0; e < n * n; ++e)
                ASSERT_EQ(ref::bits(part.F(slot, n, e % n, e / n)),
                          ref::bits(whole.F(k, n, e % n, e / n)))
                    << "F_" << k;
            for (int e = 0; e < n; ++e)
                ASSERT_EQ(ref::bits(part.G(slot, e)), ref::bits(whole.G(k, e))) << "G_" << k;
        }
    }
    // And the whole chain is Ad^k and the accumulated inputs, from the
    // independent re-derivation.
    Vec F = Ad, G = Bd;
    for (int k = 1; k <= K; ++k) {
        for (int e = 0; e < n * n; ++e)
            ASSERT_EQ(ref::bits(whole.F(k, n, e % n, e / n)), ref::bits(F[e])) << k;
        for (int e = 0; e < n; ++e)
            ASSERT_EQ(ref::bits(whole.G(k, e)), ref::bits(G[e])) << k;
        F = ref::matmul(F, Ad, n);
        const Vec AG = ref::matvec(Ad, G, n);
        for (int e = 0; e < n; ++e)
            G[e] = AG[e] + Bd[e];
    }
}

TEST(Plan, TableMemoryDoesNotGrowWithTheIntervals)
{
    // One interval of 10^3 or of 10^5 base steps, 32 states: one table entry
    // and the two chain buffers either way.
    const int n = 32;
    std::size_t bytes[2];
    for (int i = 0; i < 2; ++i) {
        const Planned p({0.0, i == 0 ? 1e3 : 1e5}, 1.0);
        ASSERT_EQ(p.steps.distinct, 1);
        ltisim::lag::Tables t;
        bytes[i] = ltisim::measure(
            [&](ltisim::Layout &l) { ltisim::lag::place(l, t, p.steps, n, false); });
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_EQ(bytes[1], 3u * (n * n + n) * sizeof(double));
}

TEST(Plan, MergeOutsideItsConditionsStaysInBounds)
{
    // A grid that starts after the first shifted time, and a negative delay:
    // every point comes from t and u themselves (u[0] before the grid, u[N-1]
    // after it), and there are at most 2N of them.
    const Vec u{10, 20, 30};
    const struct {
        Vec t;
        double tau;
        Vec times, held;
    } cases[] = {
        {{1, 2, 3}, 0.5, {0.5, 1, 1.5, 2, 2.5}, {10, 10, 10, 20, 20}},
        {{0, 1, 2}, -0.5, {0, 0.5, 1, 1.5, 2, 2.5}, {10, 10, 20, 20, 30, 30}},
    };
    for (const auto &c : cases) {
        const int N = static_cast<int>(c.t.size());
        const int first = ltisim::lag::first_delayed(c.t.data(), N, c.tau, ltisim::Interrupt{});
        ltisim::lag::Merge merge(c.t.data(), u.data(), c.tau, N, first);
        Vec times, held;
        ltisim::lag::Merge::Point p;
        while (merge.next(p)) {
            times.push_back(p.time);
            held.push_back(p.held);
            ASSERT_LE(times.size(), 2u * N);
        }
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(held, c.held);
    }
}

}  // namespace
