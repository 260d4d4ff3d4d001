// SPDX-License-Identifier: BSD-3-Clause
// The merged grid of a continuous-time trajectory: the sample times t[k],
// every input channel's shifted times t[k] + tin_j (where its held or
// linear input changes) and every output's evaluation times t[k] - tout_i,
// from t[0] to t[L-1], each computed once as one rounded operation (the
// rounding of a shifted time is part of the input; nothing is subtracted
// back off it). The run walks it once, crossing each sub-interval with the
// pair of its length (simulate/kernels.h). Internal to the module.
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
#include <cstring>

#include "common/call_host.h"
#include "common/layout.h"
#include "simulate/problem.h"

namespace ltisim::sim {

// Points of the merged grid at most: L for the samples, L more for each
// channel with a positive delay (the others add no point).
std::size_t max_points(const Problem &p);

// A walk's cursors. Channels without a delay move with the samples; the
// others, the moving streams, are merged with them: position 0 is the
// samples, positions 1 .. moving the delayed inputs, then the delayed
// outputs, each with its stream (1 + j for input j, 1 + m + i for output
// i), its shift (+tin_j or -tout_i: t[k] + (-tau) is the very double
// t[k] - tau), its next time and the count of its times behind the walk;
// `still` lists the channels without a delay, inputs (their streams) first.
// A caller may hand in arrays of its own (the run keeps them on its stack,
// where no store through an output can reach them).
struct Cursors {
    double *shift = nullptr;
    double *next = nullptr;
    std::ptrdiff_t *at = nullptr;
    int *stream = nullptr;
    int *still = nullptr;
    void lay(ltisim::Layout &l, int streams)
    {
        shift = l.take<double>(streams);
        next = l.take<double>(streams);
        at = l.take<std::ptrdiff_t>(streams);
        stream = l.take<int>(streams);
        still = l.take<int>(streams);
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

// The least of count >= 1 values (the next point: the least next time).
inline double least(const double *values, int count)
{
    double a = values[0];
    for (int s = 1; s < count; ++s) {
        const double b = values[s];
        a = b < a ? b : a;
    }
    return a;
}

// The walk. The visitor has
//     void input(int j, std::ptrdiff_t q);   // channel j's last time at or before P is q
//     void point(double P);                  // after the inputs, before samples
//     void sample(std::ptrdiff_t k);
//     void output(int i, std::ptrdiff_t k);
//     void step(double P, double next);      // cross to the next point
// At a point the inputs whose times reach it come first, then the point,
// then its samples and the outputs evaluated there. The rows of each output
// evaluated before t[0] are never reported (first_row).
template <typename Visitor>
void walk(const Problem &p, const Cursors &c, Visitor &v)
{
    const int m = p.m;
    const std::ptrdiff_t L = p.L;
    const double *t = p.t;
    constexpr double never = __builtin_huge_val();
    int moving = 0, moving_inputs = 0, still = 0, still_inputs = 0;
    c.shift[0] = 0.0;
    c.at[0] = 0;
    c.next[0] = t[0];
    c.stream[0] = 0;
    for (int s = 1; s <= m + p.p; ++s) {
        const double shift = s <= m ? p.input_delay(s - 1) : -p.output_delay(s - 1 - m);
        if (shift == 0.0) {
            c.still[still++] = s;
            still_inputs += s <= m ? 1 : 0;
            continue;
        }
        const int at = ++moving;
        moving_inputs += s <= m ? 1 : 0;
        const std::ptrdiff_t k = s > m ? first_row(p, s - 1 - m) : 0;
        c.stream[at] = s;
        c.shift[at] = shift;
        c.at[at] = k;
        c.next[at] = k < L ? t[k] + shift : never;
    }
    double P = t[0];
    for (;;) {
        // The samples at P, whose count the channels without a delay share.
        const std::ptrdiff_t k0 = c.at[0];
        std::ptrdiff_t k1 = k0;
        while (k1 < L && t[k1] <= P)
            ++k1;
        if (k1 != k0)
            for (int a = 0; a < still_inputs; ++a)
                v.input(c.still[a] - 1, k1 - 1);
        for (int a = 1; a <= moving_inputs; ++a)
            if (c.next[a] <= P) {
                const double shift = c.shift[a];
                std::ptrdiff_t k = c.at[a] + 1;
                while (k < L && t[k] + shift <= P)
                    ++k;
                c.at[a] = k;
                c.next[a] = k < L ? t[k] + shift : never;
                v.input(c.stream[a] - 1, k - 1);
            }
        v.point(P);
        for (std::ptrdiff_t k = k0; k < k1; ++k) {
            v.sample(k);
            for (int a = still_inputs; a < still; ++a)
                v.output(c.still[a] - 1 - m, k);
        }
        c.at[0] = k1;
        c.next[0] = k1 < L ? t[k1] : never;
        for (int a = moving_inputs + 1; a <= moving; ++a)
            if (c.next[a] <= P) {
                const double shift = c.shift[a];
                std::ptrdiff_t k = c.at[a];
                while (k < L && t[k] + shift <= P)
                    v.output(c.stream[a] - 1 - m, k++);
                c.at[a] = k;
                c.next[a] = k < L ? t[k] + shift : never;
            }
        if (k1 == L)
            return;
        const double next = least(c.next, 1 + moving);
        v.step(P, next);
        P = next;
    }
}

// The distinct lengths of a walk's sub-intervals, met in the walk's order,
// each with the index of its pair: two lengths share a pair only when they
// are the same double. At most `capacity` are kept (their pairs with them);
// a length met after that is not, and its pair is made where it is used.
// Looked up first among the last four met (a grid's lengths come back in a
// short cycle), then by its bits in an open-addressing table that starts
// small and doubles inside its block (the block holds the largest table the
// capacity needs; only what is used is ever written).
class Lengths {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    // The arrays for `capacity` lengths.
    static std::size_t slots_for(std::size_t capacity);
    void lay(ltisim::Layout &l, std::size_t capacity);
    void clear();
    // The index of `length`, or none. (Inline: a call on every step would
    // make the walk save its doubles around it.)
    std::uint32_t find(double length)
    {
        const std::uint64_t bits = bits_of(length);
        for (int r = 0; r < 4; ++r)
            if (recent_[r] == bits)
                return recent_index_[r];
        const std::uint32_t slot = slots_[slot_of(bits)];
        if (slot == 0)
            return none;
        recent_[next_recent_] = bits;
        recent_index_[next_recent_] = slot - 1;
        next_recent_ = (next_recent_ + 1) & 3u;
        return slot - 1;
    }
    // Keeps `length` (not found, count() < capacity()): its index.
    std::uint32_t add(double length);
    std::size_t count() const { return count_; }
    std::size_t capacity() const { return capacity_; }
    double length(std::size_t d) const { return lengths_[d]; }

private:
    static std::uint64_t bits_of(double x)
    {
        std::uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return b;
    }
    // The slot holding these bits, or the empty one where they go.
    std::size_t slot_of(std::uint64_t bits) const
    {
        std::size_t s = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> shift_);
        while (slots_[s] != 0 && bits_of(lengths_[slots_[s] - 1]) != bits)
            s = (s + 1) & (used_ - 1);
        return s;
    }
    void rehash(std::size_t slots);
    double *lengths_ = nullptr;
    std::uint32_t *slots_ = nullptr;
    std::size_t capacity_ = 0, max_slots_ = 0, used_ = 0, count_ = 0;
    int shift_ = 64;
    std::uint64_t recent_[4] = {};
    std::uint32_t recent_index_[4] = {};
    unsigned next_recent_ = 0;
};

}  // namespace ltisim::sim
