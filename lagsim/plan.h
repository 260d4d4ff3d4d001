// SPDX-License-Identifier: BSD-3-Clause
// How lagsim crosses a grid, planned before anything runs: the split of each
// interval into whole base steps and a remainder, the merged grid of a
// delayed call, the whole-step counts that occur and the tables they need.
// The entry point checks the plan's totals, then runs it; rk4 and local_rk4
// plan and run the same way. Internal to the module.
//
// The runners allocate nothing and raise nothing but the call's interrupt:
// every array they touch is sized by the plan and carved from one block
// (common/layout.h).
#pragma once

#include <bit>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/call_host.h"
#include "common/inline.h"
#include "common/layout.h"
#include "common/pace.h"
#include "common/padded.h"
#include "ltisim/lagsim_routines.h"

namespace ltisim::lag {

// ---- The interval split ----------------------------------------------------

struct Split {
    int steps;   // whole base steps
    double rem;  // what they leave of the interval
    bool ok;     // false: dt / h has no whole-step count in int range
};

// trunc(dt / h) whole base steps, and the remainder dt - steps * h, the
// product rounded before the subtraction; no tolerance. Defined for h
// positive and finite and dt / h in (-1, 2^31). Otherwise ok is false and
// the interval gets no whole step and all of dt as its remainder, so that no
// table entry beyond the counts that occur is ever read.
inline Split split(double dt, double h)
{
    const double q = dt / h;
    if (h > 0.0 && h <= DBL_MAX && q > -1.0 && q < 2147483648.0) {
        const int k = static_cast<int>(q);
        return {k, dt - static_cast<double>(k) * h, true};
    }
    return {0, dt, false};
}

// ---- The step plan of a grid -----------------------------------------------

// A remainder of at most this times h is negligible: its Euler step's error,
// of order (1e-6 h |A|)^2, is far below anything a base step h resolves.
// lagstep's base steps leave no more.
constexpr double remainder_bound = 1e-6;

// Whole base steps the entry point lets one interval take. Not a memory
// limit (the tables keep only the counts that occur) but one of time: the
// tables are built by walking the chain of powers of Ad up to the largest
// count, one n x n product per step.
constexpr int max_steps = 16777216;  // 2^24

// How each interval of a grid is crossed, and which table entries that takes.
struct Steps {
    int intervals = 0;      // points of the grid minus one
    int *slot = nullptr;    // per interval: its entry in counts (and the tables)
    double *rem = nullptr;  // per interval: the remainder
    // Every interval split alike (one count, one remainder): slot and rem
    // are then left unwritten, and read through entry() and remainder().
    bool uniform = false;
    double uniform_rem = 0.0;
    LTISIM_INLINE int entry(int i) const { return uniform ? 0 : slot[i]; }
    LTISIM_INLINE double remainder(int i) const { return uniform ? uniform_rem : rem[i]; }
    int *counts = nullptr;  // the distinct whole-step counts, ascending
    int distinct = 0;
    int kmax = 0;  // the largest count, 0 without intervals
    // For the entry point's messages:
    double longest = 0.0;  // length of an interval with kmax steps
    int refused = -1;      // first interval without a split (Split::ok false)
    double refused_dt = 0.0;
    // The first interval that StepPlanner::watch_rounding saw fall short of
    // a whole number of base steps by no more than the rounding of its
    // times (-1: none), and where it lies.
    int short_by_rounding = -1;
    double short_from = 0.0, short_to = 0.0;
    // The first other interval whose remainder StepPlanner::watch_remainders
    // saw above its bound in magnitude (-1: none), and where it lies.
    int long_remainder = -1;
    double remainder_from = 0.0, remainder_to = 0.0;
    // Long grids: a bit for each count 0 .. max_steps, and the number of
    // bits set before each word, to find the distinct counts and their
    // entries in a paced pass instead of a sort of every count.
    std::uint64_t *seen = nullptr;
    int *below = nullptr;
};

// Places the plan's arrays for a grid of at most `intervals` intervals.
void place(ltisim::Layout &l, Steps &s, int intervals);

// Fills a placed Steps interval by interval: add_points() with the points of
// the grid in order, each interval from one point to the next (at most as
// many as were placed), then finish() once, which sets intervals to the
// number added. adjust, when given, may change each split before it is
// recorded (local_rk4's merge of a short remainder into the last whole
// step); its count must stay in 0 .. 2^31 - 1. The work is paced: a long grid
// asks the host whether the user interrupted, as the loops that run it do.
class StepPlanner {
public:
    using Adjust = Split (*)(Split s, double dt, double h);
    StepPlanner(Steps &s, double h, const ltisim::Interrupt &stop, Adjust adjust = nullptr);
    // Records in s.short_by_rounding the first interval whose remainder
    // comes within `slack` of h: one whole step short, by no more than the
    // rounding of times of that size (a slack of h / 1024 or more watches
    // nothing).
    void watch_rounding(double slack);
    // Records in s.long_remainder the first interval, of those not short by
    // rounding, whose remainder exceeds `above` in magnitude: an Euler step
    // that is not negligible.
    void watch_remainders(double above);
    // Adds the intervals between the points next(time) gives in turn (it
    // returns false when there are none left). An interval whose length
    // repeats that of the last interval, or of the one before it of another
    // length, bit for bit repeats its split (a function of the length alone)
    // without a division, and changes nothing else recorded: its count is
    // already among the distinct ones, and whatever its length or remainder
    // could mark was marked the first time. Every interval of a uniform grid
    // but the first takes this way, and most of a merged grid's, whose
    // lengths alternate between two. That way runs on locals, which no store
    // of the plan can overwrite as far as the compiler knows (members could),
    // so that they stay in registers.
    template <typename Next>
    LTISIM_INLINE void add_points(Next &&next)
    {
        double from, to;
        if (!next(from))
            return;
        Recent r = recent_;
        std::ptrdiff_t at = next_;
        bool uniform = uniform_;
        ltisim::Pace<> pace = pace_;
        int *const slot = s_.slot;
        double *const rem = s_.rem;
        for (; next(to); from = to) {
            pace.charge(8);
            const double dt = to - from;
            const std::uint64_t length = std::bit_cast<std::uint64_t>(dt);
            if (length == r.before_length) {
                std::swap(r.before_length, r.last_length);
                std::swap(r.before_steps, r.last_steps);
                std::swap(r.before_rem, r.last_rem);
            } else if (length != r.last_length) {
                recent_ = r;
                next_ = at;
                add_new(from, to, dt);
                r = recent_;
                at = next_;
                uniform = uniform_;
                continue;
            }
            // While every split so far is alike nothing is written (a
            // uniform grid writes no per-interval plan at all).
            if (!uniform) {
                slot[at] = r.last_steps;
                rem[at] = r.last_rem;
            }
            ++at;
        }
        recent_ = r;
        next_ = at;
        pace_.left = pace.left;
    }
    // The intervals of the grid t[0 .. points-1].
    void add_times(const double *t, int points)
    {
        int i = 0;
        add_points([&](double &time) { return i < points && ((time = t[i++]), true); });
    }
    void finish();

private:
    void add_new(double from, double to, double dt);
    void find_counts_by_bits();
    static constexpr int few_limit = 16;
    Steps &s_;
    double h_;
    Adjust adjust_;
    double short_above_;      // a remainder above it is one step short
    double remainder_above_;  // a remainder beyond it is not negligible
    ltisim::Pace<> pace_;
    std::ptrdiff_t next_ = 0;  // the next interval's index
    bool uniform_ = true;      // every split so far alike (none written)
    // The lengths of the last interval and of the one before that of
    // another length, and their splits as recorded. At first a signalling
    // NaN, which no subtraction gives.
    // (Counts and remainders apart, not as Splits: a swap of two Splits goes
    // through memory.)
    struct Recent {
        std::uint64_t last_length = 0x7ff0000000000001ull, before_length = 0x7ff0000000000001ull;
        int last_steps = 0, before_steps = 0;
        double last_rem = 0.0, before_rem = 0.0;
    } recent_;
    int few_[few_limit];  // distinct counts seen so far, while there are few
    int nfew_ = 0;
    bool many_ = false;
};

// Plans a grid t[0..points-1].
void plan_grid(Steps &s, const double *t, int points, double h, const ltisim::Interrupt &stop,
               StepPlanner::Adjust adjust = nullptr);

// ---- The merged grid of a delayed call -------------------------------------

// Index of the first sample time t[i] >= tau, or N when there is none (a NaN
// time never qualifies, a NaN tau lets none qualify); paced.
int first_delayed(const double *t, int N, double tau, const ltisim::Interrupt &stop);

// The sample times t[0..N-1] merged with the shifted output times t[i] - tau
// of the samples i >= first, point by point in merge order (see resample in
// include/ltisim/lagsim_routines.h for the rule and for what happens outside
// its conditions).
class Merge {
public:
    struct Point {
        double time;
        double held;  // the input held from this point on
        bool picked;  // the point stands for the next output sample
        int source;   // held is u[source]
    };
    Merge(const double *t, const double *u, double tau, int N, int first)
        : t_(t), u_(u), tau_(tau), N_(N), i_(first)
    {}
    // The next point; false once every output sample has its point.
    LTISIM_INLINE bool next(Point &p)
    {
        if (i_ >= N_)
            return false;
        const double s = t_[i_] - tau_;  // shifted time of output sample i
        // Once the sample times run out, the shifted times follow.
        const double d = k_ < N_ ? t_[k_] - s : DBL_MAX;
        if (d > merge_tolerance) {
            // The shifted time comes first; it sees the input held since t[k-1].
            const int source = k_ > 0 ? k_ - 1 : 0;
            p = {s, u_[source], true, source};
            ++i_;
            return true;
        }
        p.time = t_[k_];
        p.held = u_[k_];
        p.source = k_;
        ++k_;
        p.picked = !(d < -merge_tolerance);  // coincide (a NaN d included)
        if (p.picked)
            ++i_;
        return true;
    }

private:
    const double *t_, *u_;
    double tau_;
    int N_;
    int i_;      // the next output sample
    int k_ = 0;  // the next input sample
};

// ---- Tables and propagation ------------------------------------------------
//
// The runners come in one version per instruction set (lagsim/kernels.h);
// every version gives the same bits. Systems of up to Kernels::register_states
// states run with their state in registers, on matrices whose columns are
// padded with zeros to padded_rows(n) rows; larger ones through memory.
using ltisim::padded_rows;

// A single-input plant as the propagation reads it: host (column-major)
// n x n matrices A and Ad, vectors B and Bd of n doubles.
struct Plant {
    const double *A, *B, *Ad, *Bd;
    int n;
};

// F_k = Ad^k (n x n) and G_k = Ad^0 Bd + ... + Ad^(k-1) Bd (n doubles) for
// the counts k of a plan, entry s of each for counts[s]; and the buffers the
// chain F_(k+1) = F_k . Ad, G_(k+1) = Ad . G_k + Bd passes through between
// the counts it keeps. Columns of F, and each G, are `stride` doubles apart:
// padded_rows(n) for a system in registers, n otherwise.
struct Tables {
    int stride = 0;
    double *F = nullptr;
    double *G = nullptr;
    double *chainF[2] = {nullptr, nullptr};
    double *chainG[2] = {nullptr, nullptr};
    const double *entryF(int slot, int n) const
    {
        return F + static_cast<std::ptrdiff_t>(slot) * stride * n;
    }
    const double *entryG(int slot) const { return G + static_cast<std::ptrdiff_t>(slot) * stride; }
};

// Whether the chain needs buffers of its own: some count between 2 and kmax
// is not kept.
bool chain_needs_buffers(const Steps &s);
// registers: the state lives in registers (the columns are then padded).
void place(ltisim::Layout &l, Tables &t, const Steps &s, int n, bool registers);

// Where the propagation leaves its states: point j of the grid in column j of
// X; or, with a pick list (increasing merged indices), the point pick[i] in
// column i of X and every other point nowhere. With U, the input held from
// each kept point on (held[j] for point j) goes to the same index of U, in
// the same pass.
struct Trajectory {
    double *X;
    const int *pick = nullptr;
    int picks = 0;
    double *U = nullptr;
    const double *held = nullptr;

    // Where point j goes (null: nowhere), its input written; `next` is the
    // next entry of the pick list, advanced past a kept point.
    LTISIM_INLINE double *keep(int j, int &next, int n) const
    {
        int column = j;
        if (pick != nullptr) {
            if (!(next < picks && pick[next] == j))
                return nullptr;
            column = next++;
        }
        if (U != nullptr)
            U[column] = held[j];
        return X + static_cast<std::ptrdiff_t>(column) * n;
    }
};

// Working memory of one propagation, and when an Euler step may be left out.
struct PropagationWork {
    double *A = nullptr, *B = nullptr;     // in registers: A and B padded
    double *y = nullptr;                   // through memory: F_k x + G_k u
    double *roll[2] = {nullptr, nullptr};  // through memory: states that go nowhere
    // An Euler step over a remainder of exactly +0.0 adds (A y + B u) * 0,
    // which leaves y as it is whenever A y + B u is finite (a y that is a sum
    // from +0.0 is never -0; the register kernels' y, whose sums start from
    // their first term, may be, and then only the sign of that zero may
    // differ, which they remove before any state is kept). That is proven
    // when A and B are finite and
    // every |y| is at most this limit (see prepare()); negative: never.
    double skip_limit = -1.0;
};
void place(ltisim::Layout &l, PropagationWork &w, int n, bool picked, bool registers);
// The padded copies and the limit, for this plant and the inputs u of the
// intervals; paced.
void prepare(PropagationWork &w, const Plant &p, const double *u, int intervals,
             const ltisim::Interrupt &stop);

// ---- Ensembles: trajectories in lanes ---------------------------------------

// A lane group of an ensemble on one plan: `lanes` pages side by side
// (common/simd/lanes.h), their tables, plant and initial states interleaved
// (element e of lane l at e * lanes + l), their inputs and outputs where
// each page has them.
struct LaneRun {
    int lanes = 0;
    // Entry `slot` of F (n x n) and G (n) at slot * n * n and slot * n
    // elements, interleaved; A (n x n), B and x0 (n) interleaved.
    const double *F = nullptr, *G = nullptr, *A = nullptr, *B = nullptr, *x0 = nullptr;
    // Each lane's SkipBound: an Euler step over a remainder of +0.0 is left
    // out where every lane's |y| <= skip_y and skip_B |u| <= SkipBound::bound
    // (checked step by step, so that no pass over the inputs precedes the
    // run); null: never.
    const double *skip_y = nullptr, *skip_B = nullptr;
    const double *const *u = nullptr;  // lane l's inputs
    bool shared_u = false;             // every u[l] the same
    const int *source = nullptr;       // point j holds u[l][source[j]]; null: u[l][j]
    const int *pick = nullptr;         // as Trajectory's, for every lane
    int picks = 0;
    double *const *X = nullptr;  // lane l's column c at X[l] + c * n
    double *const *U = nullptr;  // lane l's inputs held at its columns, or null
};

// When an Euler step over a remainder of +0.0 may be left out: where
// |y| <= y in every row and max|B| |u| = B |u| <= bound (2^999), A y + B u is
// finite. y negative: never (A or B not finite, or A too large).
struct SkipBound {
    static constexpr double bound = 0x1p999;
    double y = -1.0;
    double B = 0.0;
};
SkipBound skip_bound(const Plant &p);
// PropagationWork::skip_limit for a plant and inputs u[0 .. count-1], each
// of which the bound admits: negative when the step may never be left out.
double skip_limit(const Plant &p, const double *u, int count, const ltisim::Interrupt &stop);

// ---- The two-stage recurrence ----------------------------------------------

// For i = 0 .. N-1 from z = x0: z = A1 z + B1 u[i]; column i of X = z;
// z = A2 z + B2 u[i]. Host n x n matrices, vectors of n.
struct Recurrence {
    const double *A1, *B1, *A2, *B2;
    int n;
};
struct RecurrenceWork {
    double *A1 = nullptr, *B1 = nullptr, *A2 = nullptr, *B2 = nullptr;  // in registers: padded
    double *z = nullptr;                                                // through memory
};
void place(ltisim::Layout &l, RecurrenceWork &w, int n, bool registers);

}  // namespace ltisim::lag
