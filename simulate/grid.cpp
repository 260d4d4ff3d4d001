// SPDX-License-Identifier: BSD-3-Clause
// Planning the merged grid (simulate/grid.h): one walk, each sub-interval's
// length looked up among the distinct lengths met so far by its bits in an
// open-addressing table, which starts small and doubles inside its block
// (the block holds the largest table the grid could need; only what is
// used is ever written).
#include "simulate/grid.h"

#include <cstring>

#include "common/pace.h"

namespace ltisim::sim {

std::size_t max_points(const Problem &p)
{
    std::size_t channels = 1;
    for (int j = 0; j < p.m; ++j)
        channels += p.input_delay(j) > 0.0 ? 1 : 0;
    for (int i = 0; i < p.p; ++i)
        channels += p.output_delay(i) > 0.0 ? 1 : 0;
    const auto L = static_cast<std::size_t>(p.L);
    return L != 0 && channels > SIZE_MAX / L ? SIZE_MAX : L * channels;
}

GridPlan::GridPlan(const Problem &p) : p_(p), points_(max_points(p))
{
    // Twice the sub-intervals, at least 1024 (a table at most half full).
    slots_ = 1024;
    while (slots_ < points_ && slots_ < (SIZE_MAX >> 2))
        slots_ *= 2;
    slots_ *= 2;
}

void GridPlan::lay(ltisim::Layout &l, Grid &g, std::uint32_t *&slots, Cursors &c) const
{
    const auto steps = static_cast<long long>(points_ > 0 ? points_ - 1 : 0);
    g.pair = l.take<std::uint32_t>(steps);
    g.lengths = l.take<double>(steps);
    slots = l.take<std::uint32_t>(static_cast<long long>(slots_));
    c.lay(l, 1 + p_.m + p_.p);
}

std::size_t GridPlan::bytes() const
{
    if (points_ == SIZE_MAX)
        return SIZE_MAX;
    Grid g;
    std::uint32_t *slots;
    Cursors c;
    return ltisim::measure([&](ltisim::Layout &l) { lay(l, g, slots, c); });
}

namespace {

// The table: slot entries are 1 + the index of a distinct length, 0 empty;
// `used` slots of it are in use (a power of 2, the rest of the block
// untouched).
struct Table {
    std::uint32_t *slots;
    std::size_t used;
    int shift;
    const double *lengths;

    static std::uint64_t bits(double x)
    {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }
    std::size_t home(double x) const
    {
        return static_cast<std::size_t>((bits(x) * 0x9E3779B97F4A7C15ull) >> shift);
    }
    // The slot holding x, or the empty one where it goes.
    std::size_t find(double x) const
    {
        std::size_t s = home(x);
        while (slots[s] != 0 && bits(lengths[slots[s] - 1]) != bits(x))
            s = (s + 1) & (used - 1);
        return s;
    }
    void clear(std::size_t count)
    {
        used = count;
        shift = 64;
        for (std::size_t c = count; c > 1; c >>= 1)
            --shift;
        std::memset(slots, 0, count * sizeof *slots);
    }
};

struct Planner {
    Grid &g;
    Table table;
    std::size_t capacity;
    ltisim::Pace<> pace;

    void input(int, std::ptrdiff_t) {}
    void point(double) {}
    void sample(std::ptrdiff_t) {}
    void output(int, std::ptrdiff_t) {}
    void step(double P, double next)
    {
        pace.charge(16);
        const double length = next - P;
        std::size_t s = table.find(length);
        if (table.slots[s] == 0) {
            if (2 * (g.distinct + 1) > table.used && table.used < capacity) {
                // Twice the table, the lengths put back in their order.
                table.clear(table.used * 2);
                for (std::size_t d = 0; d < g.distinct; ++d)
                    table.slots[table.find(g.lengths[d])] = static_cast<std::uint32_t>(d + 1);
                s = table.find(length);
            }
            g.lengths[g.distinct] = length;
            table.slots[s] = static_cast<std::uint32_t>(++g.distinct);
        }
        g.pair[g.steps++] = table.slots[s] - 1;
    }
};

}  // namespace

Grid GridPlan::plan(void *block, const ltisim::Interrupt &stop) const
{
    Grid g;
    std::uint32_t *slots;
    Cursors c;
    ltisim::carve(block, [&](ltisim::Layout &l) { lay(l, g, slots, c); });
    if (p_.L == 0)
        return g;
    Planner planner{g, Table{slots, 0, 64, g.lengths}, slots_, ltisim::Pace<>(stop)};
    planner.table.clear(slots_ < 1024 ? slots_ : 1024);
    walk(p_, c, planner);
    return g;
}

}  // namespace ltisim::sim
