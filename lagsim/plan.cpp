// SPDX-License-Identifier: BSD-3-Clause
// The step plan of a grid, the merged grid of a delayed call, and the
// placement of the tables for the counts that occur.
#include "lagsim/plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "common/pace.h"
#include "ltisim/lagsim_routines.h"

namespace ltisim::lag {

// ---- Step plan -------------------------------------------------------------

// Grids with more intervals than this find their distinct counts by bits
// (3 MB of them) rather than by sorting every count, which would keep Ctrl-C
// waiting for seconds on a grid of tens of millions of intervals.
constexpr int sort_limit = 1 << 18;
constexpr int seen_words = max_steps / 64 + 1;

void place(ltisim::Layout &l, Steps &s, int intervals)
{
    s.intervals = intervals > 0 ? intervals : 0;
    s.slot = l.take<int>(s.intervals);
    s.rem = l.take<double>(s.intervals);
    s.counts = l.take<int>(s.intervals);
    if (s.intervals > sort_limit) {
        s.seen = l.take<std::uint64_t>(seen_words);
        s.below = l.take<int>(seen_words);
    }
}

StepPlanner::StepPlanner(Steps &s, double h, const ltisim::Interrupt &stop, Adjust adjust)
    : s_(s), h_(h), adjust_(adjust), short_above_(HUGE_VAL), remainder_above_(HUGE_VAL),
      pace_(stop)
{
    s_.distinct = 0;
    s_.kmax = 0;
    s_.longest = 0.0;
    s_.refused = -1;
    s_.short_by_rounding = -1;
    s_.long_remainder = -1;
    s_.uniform = false;
}

void StepPlanner::watch_rounding(double slack)
{
    short_above_ = slack < h_ / 1024 ? h_ - slack : HUGE_VAL;
}

void StepPlanner::watch_remainders(double above) { remainder_above_ = above; }

void StepPlanner::add_new(double from, double to, double dt)
{
    Split sp = split(dt, h_);
    if (!sp.ok && s_.refused < 0) {
        s_.refused = static_cast<int>(next_);
        s_.refused_dt = dt;
    }
    // Both watches look at the split as the entry point makes it, before
    // any adjustment; an interval short by rounding is only that.
    if (sp.rem > short_above_ && sp.ok) {
        if (s_.short_by_rounding < 0) {
            s_.short_by_rounding = static_cast<int>(next_);
            s_.short_from = from;
            s_.short_to = to;
        }
    } else if (std::fabs(sp.rem) > remainder_above_ && sp.ok && s_.long_remainder < 0) {
        s_.long_remainder = static_cast<int>(next_);
        s_.remainder_from = from;
        s_.remainder_to = to;
    }
    if (adjust_ != nullptr)
        sp = adjust_(sp, dt, h_);
    if (sp.steps > s_.kmax) {
        s_.kmax = sp.steps;
        s_.longest = dt;
    }
    // The count itself, until finish() turns it into the index of its
    // entry; nothing while every split so far is alike.
    Recent &r = recent_;
    if (uniform_ && next_ > 0 &&
        (sp.steps != r.last_steps ||
         std::bit_cast<std::uint64_t>(sp.rem) != std::bit_cast<std::uint64_t>(r.last_rem))) {
        // The first split unlike those before it, which were all the last.
        for (std::ptrdiff_t i = 0; i < next_; ++i) {
            if ((i & 4095) == 0)
                pace_.charge(2 * 4096);
            s_.slot[i] = r.last_steps;
            s_.rem[i] = r.last_rem;
        }
        uniform_ = false;
    }
    if (!uniform_) {
        s_.slot[next_] = sp.steps;
        s_.rem[next_] = sp.rem;
    }
    ++next_;
    r.before_length = r.last_length;
    r.before_steps = r.last_steps;
    r.before_rem = r.last_rem;
    r.last_length = std::bit_cast<std::uint64_t>(dt);
    r.last_steps = sp.steps;
    r.last_rem = sp.rem;
    // A grid of few distinct counts (a uniform grid has one to three) is
    // collected here, the most recent first; more go to a sort in finish().
    if (many_ || (nfew_ > 0 && few_[0] == sp.steps))
        return;
    for (int j = 1; j < nfew_; ++j)
        if (few_[j] == sp.steps) {
            std::swap(few_[j], few_[0]);
            return;
        }
    if (nfew_ == few_limit) {
        many_ = true;
        return;
    }
    few_[nfew_] = few_[0];
    few_[0] = sp.steps;
    ++nfew_;
}

void StepPlanner::finish()
{
    const int intervals = static_cast<int>(next_);
    int *counts = s_.counts;
    int distinct = 0;
    s_.uniform = uniform_ && intervals > 0;
    if (s_.uniform) {
        s_.uniform_rem = recent_.last_rem;
        counts[0] = recent_.last_steps;
        s_.distinct = 1;
        s_.intervals = intervals;
        return;
    }
    if (!many_) {
        distinct = nfew_;
        std::copy(few_, few_ + nfew_, counts);
        std::sort(counts, counts + distinct);
    } else if (s_.seen != nullptr && s_.kmax <= max_steps) {
        find_counts_by_bits();
        return;
    } else {
        std::copy(s_.slot, s_.slot + intervals, counts);
        std::sort(counts, counts + intervals);
        distinct = static_cast<int>(std::unique(counts, counts + intervals) - counts);
    }
    s_.distinct = distinct;
    s_.intervals = intervals;
    if (distinct == 0)
        return;
    // Counts within a short range map through a table; others by search.
    constexpr int span = 64;
    const int low = counts[0];
    const bool by_table = counts[distinct - 1] - low < span;
    int slot_of[span];
    if (by_table)
        for (int j = 0; j < distinct; ++j)
            slot_of[counts[j] - low] = j;
    for (int start = 0; start < intervals; start += 4096) {
        pace_.charge(4 * 4096);
        const int end = intervals - start > 4096 ? start + 4096 : intervals;
        if (by_table)
            for (int i = start; i < end; ++i)
                s_.slot[i] = slot_of[s_.slot[i] - low];
        else
            for (int i = start; i < end; ++i)
                s_.slot[i] = static_cast<int>(
                    std::lower_bound(counts, counts + distinct, s_.slot[i]) - counts);
    }
}

// The distinct counts of a long grid, ascending, and each interval's entry:
// a bit marks each count that occurs, then the counts are read off the bits
// in order, and an interval's entry is the number of bits set below its
// count. Every pass is paced.
void StepPlanner::find_counts_by_bits()
{
    const int intervals = static_cast<int>(next_);
    std::uint64_t *seen = s_.seen;
    int *below = s_.below;
    const int words = s_.kmax / 64 + 1;
    for (int w = 0; w < words; ++w) {
        if ((w & 4095) == 0)
            pace_.charge(4096);
        seen[w] = 0;
    }
    for (int i = 0; i < intervals; ++i) {
        pace_.charge(2);
        const int c = s_.slot[i];
        seen[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
    int distinct = 0;
    for (int w = 0; w < words; ++w) {
        pace_.charge(4);
        below[w] = distinct;
        for (std::uint64_t bits = seen[w]; bits != 0; bits &= bits - 1)
            s_.counts[distinct++] = w * 64 + std::countr_zero(bits);
    }
    for (int i = 0; i < intervals; ++i) {
        pace_.charge(4);
        const int c = s_.slot[i];
        const std::uint64_t lower = (std::uint64_t{1} << (c & 63)) - 1;
        s_.slot[i] = below[c >> 6] + std::popcount(seen[c >> 6] & lower);
    }
    s_.distinct = distinct;
    s_.intervals = intervals;
}

void plan_grid(Steps &s, const double *t, int points, double h, const ltisim::Interrupt &stop,
               StepPlanner::Adjust adjust)
{
    StepPlanner planner(s, h, stop, adjust);
    planner.add_times(t, points);
    planner.finish();
}

// ---- Merged grid -----------------------------------------------------------

int first_delayed(const double *t, int N, double tau, const ltisim::Interrupt &stop)
{
    // An ordered comparison: a NaN time never qualifies and a NaN delay lets
    // none qualify.
    // A long scan asks the host whether the user interrupted.
    ltisim::Pace<> pace(stop);
    int f = 0;
    while (f < N && !(t[f] >= tau)) {
        if ((f & 4095) == 0)
            pace.charge(4096);
        ++f;
    }
    return f;
}

// ---- Tables ----------------------------------------------------------------

bool chain_needs_buffers(const Steps &s)
{
    // The counts from 2 to kmax are all kept when they are kmax - 1 entries.
    int kept = 0;
    for (int j = 0; j < s.distinct; ++j)
        kept += s.counts[j] >= 2;
    return s.kmax >= 2 && kept < s.kmax - 1;
}

void place(ltisim::Layout &l, Tables &t, const Steps &s, int n, bool registers)
{
    t.stride = registers ? padded_rows(n) : n;
    const long long entry = static_cast<long long>(t.stride) * n;
    t.F = l.take<double>(s.distinct * entry);
    t.G = l.take<double>(static_cast<long long>(s.distinct) * t.stride);
    const bool chain = chain_needs_buffers(s);
    for (int b = 0; b < 2; ++b) {
        t.chainF[b] = l.take<double>(chain ? entry : 0);
        t.chainG[b] = l.take<double>(chain ? t.stride : 0);
    }
}

}  // namespace ltisim::lag
