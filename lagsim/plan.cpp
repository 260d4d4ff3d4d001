// The step plan of a grid, the merged grid of a delayed call, the tables for
// the counts that occur, and the propagation over a planned grid.
#include "lagsim/plan.h"

#include <algorithm>
#include <cstddef>

#include "common/ordered_sums.h"
#include "lagsim/simulation.h"

namespace lagsim {
namespace {

std::ptrdiff_t area(int n) { return static_cast<std::ptrdiff_t>(n) * n; }

void copy(double *dst, const double *src, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        dst[i] = src[i];
}

}  // namespace

// ---- Step plan -------------------------------------------------------------

void place(ltisim::Layout &l, Steps &s, int intervals)
{
    s.intervals = intervals > 0 ? intervals : 0;
    s.slot = l.take<int>(s.intervals);
    s.rem = l.take<double>(s.intervals);
    s.counts = l.take<int>(s.intervals);
}

StepPlanner::StepPlanner(Steps &s, double h, Adjust adjust) : s_(s), h_(h), adjust_(adjust)
{
    s_.distinct = 0;
    s_.kmax = 0;
    s_.longest = 0.0;
    s_.refused = -1;
}

void StepPlanner::add(double dt)
{
    Split sp = split(dt, h_);
    if (!sp.ok && s_.refused < 0) {
        s_.refused = next_;
        s_.refused_dt = dt;
    }
    if (adjust_ != nullptr)
        sp = adjust_(sp, dt, h_);
    // The count itself, until finish() turns it into the index of its entry.
    s_.slot[next_] = sp.steps;
    s_.rem[next_] = sp.rem;
    ++next_;
    if (sp.steps > s_.kmax) {
        s_.kmax = sp.steps;
        s_.longest = dt;
    }
    // A grid of few distinct counts (a uniform grid has one to three) is
    // collected here, the most recent first; more go to a sort in finish().
    if (many_)
        return;
    for (int j = 0; j < nfew_; ++j)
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
    int *counts = s_.counts;
    int distinct = 0;
    if (!many_) {
        distinct = nfew_;
        std::copy(few_, few_ + nfew_, counts);
        std::sort(counts, counts + distinct);
    } else {
        std::copy(s_.slot, s_.slot + next_, counts);
        std::sort(counts, counts + next_);
        distinct = static_cast<int>(std::unique(counts, counts + next_) - counts);
    }
    s_.distinct = distinct;
    s_.intervals = next_;
    for (int i = 0; i < next_; ++i)
        s_.slot[i] = static_cast<int>(std::lower_bound(counts, counts + distinct, s_.slot[i]) -
                                      counts);
}

void plan_grid(Steps &s, const double *t, int points, double h, StepPlanner::Adjust adjust)
{
    StepPlanner planner(s, h, adjust);
    for (int i = 0; i + 1 < points; ++i)
        planner.add(t[i + 1] - t[i]);
    planner.finish();
}

// ---- Merged grid -----------------------------------------------------------

bool Merge::next(Point &p)
{
    if (i_ >= N_)
        return false;
    const double s = t_[i_] - tau_;  // shifted time of output sample i
    // Once the sample times run out, the shifted times follow.
    const double d = k_ < N_ ? t_[k_] - s : DBL_MAX;
    if (d > merge_tolerance) {
        // The shifted time comes first; it sees the input held since t[k-1].
        p = {s, u_[k_ > 0 ? k_ - 1 : 0], true};
        ++i_;
        return true;
    }
    p.time = t_[k_];
    p.held = u_[k_];
    ++k_;
    p.picked = !(d < -merge_tolerance);  // coincide (a NaN d included)
    if (p.picked)
        ++i_;
    return true;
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

void place(ltisim::Layout &l, Tables &t, const Steps &s, int n)
{
    t.F = l.take<double>(static_cast<long long>(s.distinct) * area(n));
    t.G = l.take<double>(static_cast<long long>(s.distinct) * n);
    const bool chain = chain_needs_buffers(s);
    for (int b = 0; b < 2; ++b) {
        t.chainF[b] = l.take<double>(chain ? area(n) : 0);
        t.chainG[b] = l.take<double>(chain ? n : 0);
    }
}

void build_tables(const Steps &s, const Plant &p, Tables &t)
{
    const int n = p.n;
    const std::ptrdiff_t nn = area(n);
    const std::size_t un = static_cast<std::size_t>(n);
    int slot = 0;
    if (slot < s.distinct && s.counts[slot] == 0) {
        double *F0 = t.F;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                F0[i * n + j] = i == j ? 1.0 : 0.0;
        for (int i = 0; i < n; ++i)
            t.G[i] = 0.0;
        ++slot;
    }
    // Walk the chain from F_1 = Ad, G_1 = Bd; an entry whose count is kept
    // is built in its own slot, the others in the two chain buffers in turn.
    const double *F = p.Ad;
    const double *G = p.Bd;
    int spare = 0;
    for (int k = 1; k <= s.kmax; ++k) {
        double *slotF = t.F + slot * nn;
        double *slotG = t.G + static_cast<std::ptrdiff_t>(slot) * n;
        const bool kept = slot < s.distinct && s.counts[slot] == k;
        if (kept && F != slotF) {  // F_1 and G_1 are copies of Ad and Bd
            copy(slotF, F, nn);
            copy(slotG, G, n);
        }
        if (kept)
            ++slot;
        if (k == s.kmax)
            break;
        const bool keep_next = slot < s.distinct && s.counts[slot] == k + 1;
        double *nextF = keep_next ? t.F + slot * nn : t.chainF[spare];
        double *nextG = keep_next ? t.G + static_cast<std::ptrdiff_t>(slot) * n : t.chainG[spare];
        if (!keep_next)
            spare ^= 1;
        // F_(k+1)(r, c), host layout, is row r of the row-major Ad times F_k
        // read row-major: sum over l ascending of Ad[r n + l] F_k[l n + c].
        for (int r = 0; r < n; ++r)
            ordered::sums(nextF + r * n, un, p.Ad + r * n, 1,
                          [F, n](std::size_t l) { return F + l * n; }, un);
        // G_(k+1)[c] = (sum over l ascending of G_k[l] Ad[l n + c]) + Bd[c].
        ordered::sums(nextG, un, G, 1, [p, n](std::size_t l) { return p.Ad + l * n; }, un);
        for (int c = 0; c < n; ++c)
            nextG[c] = nextG[c] + p.Bd[c];
        F = nextF;
        G = nextG;
    }
}

// ---- Propagation -----------------------------------------------------------

void place(ltisim::Layout &l, PropagationWork &w, Trajectory &out, int n, bool picked)
{
    w.Ay = l.take<double>(n);
    for (double *&r : out.roll)
        r = l.take<double>(picked ? n : 0);
}

void propagate(const Steps &s, const Plant &p, const Tables &t, const double *u,
               const double *x0, const Trajectory &out, const PropagationWork &w)
{
    const int n = p.n;
    const std::size_t un = static_cast<std::size_t>(n);
    const std::ptrdiff_t nn = area(n);
    int next_pick = 0;
    // Where point j goes.
    const auto place_of = [&](int j) -> double * {
        if (out.pick == nullptr)
            return out.X + static_cast<std::ptrdiff_t>(j) * n;
        if (next_pick < out.picks && out.pick[next_pick] == j)
            return out.X + static_cast<std::ptrdiff_t>(next_pick++) * n;
        return out.roll[j & 1];
    };

    const double *x = x0;
    if (out.pick == nullptr || (out.picks > 0 && out.pick[0] == 0)) {
        double *first = place_of(0);
        copy(first, x0, n);
        x = first;
    }
    for (int i = 0; i < s.intervals; ++i) {
        double *y = place_of(i + 1);
        const double *F = t.F + s.slot[i] * nn;
        const double *G = t.G + static_cast<std::ptrdiff_t>(s.slot[i]) * n;
        const double ui = u[i];
        const double rem = s.rem[i];
        // y = F_k x + G_k u[i]: k whole base steps.
        ordered::sums(y, un, x, 1, [F, n](std::size_t l) { return F + l * n; }, un);
        for (int c = 0; c < n; ++c)
            y[c] = y[c] + G[c] * ui;
        // y += rem (A y + B u[i]): the Euler step over the remainder.
        ordered::sums(w.Ay, un, y, 1, [p, n](std::size_t l) { return p.A + l * n; }, un);
        for (int c = 0; c < n; ++c)
            y[c] = y[c] + (w.Ay[c] + p.B[c] * ui) * rem;
        x = y;
    }
}

}  // namespace lagsim
