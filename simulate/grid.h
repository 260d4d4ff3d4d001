// SPDX-License-Identifier: BSD-3-Clause
// The merged grid of a continuous-time trajectory: the sample times t[k],
// every input channel's shifted times t[k] + tin_j (where its held or
// linear input changes) and every output's evaluation times t[k] - tout_i,
// from t[0] to t[L-1], each computed once as one rounded operation (the
// rounding of a shifted time is part of the input; nothing is subtracted
// back off it). The plan walks it once to give each sub-interval the index
// of its length among the distinct lengths; the run walks it again, in the
// same order, with those indices. Internal to the module.
//
// Streams: 0 the samples, 1 .. m the inputs, m + 1 .. m + p the outputs.
// Each is non-decreasing (rounding is monotone), so the grid is their
// merge: the next point is the least next time of any stream. At a point P
// a walk reports, in this order, the inputs whose shifted times reach P
// (with the count of their times up to P), the samples at P and the output
// rows evaluated at P; then the step to the next point. Equal times are
// one point: every sub-interval has a positive length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/call_host.h"
#include "common/layout.h"
#include "simulate/problem.h"

namespace ltisim::sim {

// Points of the merged grid at most: L for the samples, L more for each
// channel with a positive delay (the others add no point).
std::size_t max_points(const Problem &p);

// A walk's cursors: for each stream its shift (0, +tin_j, -tout_i: t[k] +
// (-tau) is the very double t[k] - tau), its next time and the count of
// its times behind the walk. A caller may hand in arrays of its own (the
// run keeps them on its stack, where no store through an output can reach
// them).
struct Cursors {
    double *shift = nullptr;
    double *next = nullptr;
    std::ptrdiff_t *at = nullptr;
    void lay(ltisim::Layout &l, int streams)
    {
        shift = l.take<double>(streams);
        next = l.take<double>(streams);
        at = l.take<std::ptrdiff_t>(streams);
    }
};

// The rows of output i evaluated before t[0]: the walk never reports them.
inline std::ptrdiff_t first_row(const Problem &p, int i)
{
    const double t0 = p.t[0];
    std::ptrdiff_t k = 0;
    while (k < p.L && p.t[k] - p.output_delay(i) < t0)
        ++k;
    return k;
}

// The walk. The visitor has
//     void input(int j, std::ptrdiff_t q);   // channel j's last time at or before P is q
//     void point(double P);                  // after the inputs, before samples
//     void sample(std::ptrdiff_t k);
//     void output(int i, std::ptrdiff_t k);
//     void step(double P, double next);      // cross to the next point
template <typename Visitor>
void walk(const Problem &p, const Cursors &c, Visitor &v)
{
    const int streams = 1 + p.m + p.p;
    const std::ptrdiff_t L = p.L;
    const double *t = p.t;
    constexpr double never = __builtin_huge_val();
    for (int s = 0; s < streams; ++s) {
        c.shift[s] = s == 0 ? 0.0 : s <= p.m ? p.input_delay(s - 1) : -p.output_delay(s - 1 - p.m);
        const std::ptrdiff_t k = s > p.m ? first_row(p, s - 1 - p.m) : 0;
        c.at[s] = k;
        c.next[s] = k < L ? t[k] + c.shift[s] : never;
    }
    double P = t[0];
    for (;;) {
        for (int s = 1; s <= p.m; ++s)
            if (c.next[s] <= P) {
                const double shift = c.shift[s];
                std::ptrdiff_t k = c.at[s] + 1;
                while (k < L && t[k] + shift <= P)
                    ++k;
                c.at[s] = k;
                c.next[s] = k < L ? t[k] + shift : never;
                v.input(s - 1, k - 1);
            }
        v.point(P);
        {
            std::ptrdiff_t k = c.at[0];
            while (k < L && t[k] <= P)
                v.sample(k++);
            c.at[0] = k;
            c.next[0] = k < L ? t[k] : never;
        }
        for (int s = p.m + 1; s < streams; ++s)
            if (c.next[s] <= P) {
                const double shift = c.shift[s];
                std::ptrdiff_t k = c.at[s];
                while (k < L && t[k] + shift <= P)
                    v.output(s - 1 - p.m, k++);
                c.at[s] = k;
                c.next[s] = k < L ? t[k] + shift : never;
            }
        if (c.at[0] == L)
            return;
        double next = c.next[0];
        for (int s = 1; s < streams; ++s)
            if (c.next[s] < next)
                next = c.next[s];
        v.step(P, next);
        P = next;
    }
}

// The plan of one grid: for each sub-interval the index of its length in
// `lengths`, the distinct lengths in the order the walk meets them. Two
// lengths share a pair only when they are the same double.
struct Grid {
    std::uint32_t *pair = nullptr;  // steps entries
    double *lengths = nullptr;      // distinct entries
    std::size_t steps = 0;
    std::size_t distinct = 0;
};

// The plan's block: the grid, the table of lengths and the walk's cursors.
class GridPlan {
public:
    explicit GridPlan(const Problem &p);
    std::size_t bytes() const;
    // Plans into `block` (bytes() of them), charging its work to `stop`.
    Grid plan(void *block, const ltisim::Interrupt &stop) const;

private:
    void lay(ltisim::Layout &l, Grid &g, std::uint32_t *&slots, Cursors &c) const;
    const Problem &p_;
    std::size_t points_;
    std::size_t slots_;  // capacity of the table of lengths, a power of 2
};

}  // namespace ltisim::sim
