// SPDX-License-Identifier: BSD-3-Clause
// Entry point of lagsim: checks the arguments, then runs the delayed-input
// simulation (nine arguments) or the two-stage recurrence (any other count).
//
// Every check comes before anything is read beyond what it has already
// proved safe, and before any output is created; a call that passes them
// gives exactly the results of the unchecked algorithm.
#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/layout.h"
#include "host/checks.h"
#include "lagsim/library.h"
#include "lagsim/plan.h"
#include "lagsim/simulation.h"

namespace lagsim {
namespace {

using hostcheck::Context;
using hostcheck::fail;

// Largest order whose n x n matrices the kernel can index in int.
constexpr int max_states = 46340;
// Whole base steps one interval may take. Not a memory limit (the tables
// keep only the counts that occur) but one of time: the tables are built by
// walking the chain of powers of Ad up to the largest count, one n x n
// product per step.
constexpr int max_steps = 16777216;  // 2^24
// Working memory one call may take besides its arguments and outputs: the
// plan of the grid, the tables and the scratch. Far more than a call can
// plausibly need, and well below what would bring a host down.
constexpr unsigned long long max_work_bytes = 2147483648ull;  // 2 GiB

struct Arg {
    const Context *c = nullptr;
    const mxArray *array = nullptr;
    int position = 0;
    const char *name = "";
    int rows = 0;
    int cols = 0;

    const double *data() const { return mxGetPr(array); }
    long long numel() const { return static_cast<long long>(rows) * cols; }
};

// Reads the arguments' classes and counts, in order.
template <int Count>
bool load(const Context &c, Arg (&args)[Count], const mxArray *prhs[],
          const char *const (&names)[Count])
{
    for (int i = 0; i < Count; ++i) {
        Arg &a = args[i];
        a.c = &c;
        a.array = prhs[i];
        a.position = i + 1;
        a.name = names[i];
        if (!hostcheck::real_double(c, a.array, a.position, a.name) ||
            !hostcheck::counts(c, a.array, a.position, a.name, &a.rows, &a.cols))
            return false;
    }
    return true;
}

// The state matrix that fixes n: square, and small enough to index.
bool states(const Arg &a)
{
    if (a.rows != a.cols)
        return fail(*a.c, "size", "argument %d (%s) must be a square state matrix: %d x %d given", a.position,
                    a.name, a.rows, a.cols);
    if (a.rows > max_states)
        return fail(*a.c, "size", "argument %d (%s) is too large: %d states, at most %d", a.position, a.name,
                    a.rows, max_states);
    return true;
}

bool square(const Arg &a, int n, const char *like)
{
    if (a.rows == n && a.cols == n)
        return true;
    return fail(*a.c, "size", "argument %d (%s) must be %d x %d like %s: %d x %d given", a.position, a.name, n,
                n, like, a.rows, a.cols);
}

// Exactly n values, as a row or a column.
bool vector(const Arg &a, int n)
{
    if (a.numel() == n && (a.rows == 1 || a.cols == 1 || n == 0))
        return true;
    return fail(*a.c, "size", "argument %d (%s) must hold n = %d values as a row or a column: %d x %d given",
                a.position, a.name, n, a.rows, a.cols);
}

bool nonempty(const Arg &a)
{
    if (a.numel() > 0)
        return true;
    return fail(*a.c, "size", "argument %d (%s) must not be empty (its first element is used): %d x %d given",
                a.position, a.name, a.rows, a.cols);
}

// Number of samples: the rows of the sample argument, or its columns when it
// has exactly one row (of a matrix with several rows the first column).
bool samples(const Arg &a, int *N)
{
    *N = a.rows == 1 ? a.cols : a.rows;
    if (a.numel() < *N)  // several rows and no column
        return fail(*a.c, "size", "argument %d (%s) must hold its samples as a row, a column or the first "
                    "column of a matrix: %d x %d given",
                    a.position, a.name, a.rows, a.cols);
    if (*N <= INT_MAX / 2)
        return true;
    return fail(*a.c, "size", "argument %d (%s) has too many samples: %d, at most %d", a.position, a.name, *N,
                INT_MAX / 2);
}

bool sample_times(const Arg &t, int N)
{
    const double *v = t.data();
    char now[32], before[32];
    for (int i = 0; i < N; ++i) {
        const bool finite = v[i] >= -DBL_MAX && v[i] <= DBL_MAX;
        if (finite && (i == 0 || v[i] >= v[i - 1]))
            continue;
        hostcheck::number(v[i], now, sizeof now);
        if (!finite)
            return fail(*t.c, "value", "argument %d (%s) must be finite and non-decreasing: %s(%d) = %s",
                        t.position, t.name, t.name, i + 1, now);
        hostcheck::number(v[i - 1], before, sizeof before);
        return fail(*t.c, "value", "argument %d (%s) must be finite and non-decreasing: %s(%d) = %s follows "
                    "%s(%d) = %s",
                    t.position, t.name, t.name, i + 1, now, t.name, i, before);
    }
    return true;
}

// The plan of a nine-argument call: the grid the propagation runs on, with
// the input held on each of its intervals and, with a delay, the merged
// point of every output sample from the first delayed one on.
struct Plan {
    const double *held = nullptr;  // per interval (u itself without a delay)
    double *merged_held = nullptr;
    int *pick = nullptr;           // with a delay: merged point of output first + i
    int picks = 0;
    Steps steps;
};

void place(ltisim::Layout &l, Plan &p, int N, int first, bool delayed)
{
    // A merge has at most 2N - 1 - first points.
    const long long points = delayed ? 2LL * N - first : N;
    p.merged_held = l.take<double>(delayed ? points : 0);
    p.pick = l.take<int>(delayed ? N - first : 0);
    place(l, p.steps, static_cast<int>(points - 1));
}

// Plans the grid: the sample times, or with a delay the sample times merged
// with the shifted output times.
void plan_call(Plan &p, const double *t, const double *u, int N, double h, double tau,
               int first)
{
    if (tau == 0.0) {
        plan_grid(p.steps, t, N, h);
        p.held = u;
        return;
    }
    StepPlanner planner(p.steps, h);
    Merge merge(t, u, tau, N, first);
    Merge::Point point;
    double before = 0.0;
    int j = 0;
    while (merge.next(point)) {
        if (j > 0)
            planner.add(point.time - before);
        p.merged_held[j] = point.held;
        if (point.picked)
            p.pick[p.picks++] = j;
        before = point.time;
        ++j;
    }
    planner.finish();
    p.held = p.merged_held;
}

// The plan's step counts: every interval must split into 0 .. max_steps
// whole base steps.
bool step_counts(const Steps &s, double h, const Arg &h_arg)
{
    char hs[32], span[32];
    if (s.refused < 0 && s.kmax <= max_steps)
        return true;
    const double dt = s.refused >= 0 ? s.refused_dt : s.longest;
    hostcheck::number(h, hs, sizeof hs);
    if (dt < 0.0) {
        // Only a merged grid steps back: where sample times lie closer
        // together than the merge tolerance. A step back shorter than h is
        // a short backward Euler step; one of h or more has no whole-step
        // count.
        hostcheck::number(-dt, span, sizeof span);
        return fail(*h_arg.c, "steps",
                    "argument %d (%s) = %s is too small for this delay: sample times closer "
                    "together than the merge tolerance %g make the merged grid step back by %s, "
                    "and a step back must be shorter than h",
                    h_arg.position, h_arg.name, hs, merge_tolerance, span);
    }
    hostcheck::number(dt, span, sizeof span);
    return fail(*h_arg.c, "steps",
                "argument %d (%s) = %s is too small: an interval of %s needs %.17g whole "
                "base steps, at most %d",
                h_arg.position, h_arg.name, hs, span, dt / h, max_steps);
}

// The call's working memory, the plan block (at most max_work_bytes, checked
// before it was taken) and the run block together; the run block's size is
// SIZE_MAX when it does not even fit size_t.
bool working_memory(const Context &c, std::size_t plan_bytes, std::size_t run_bytes,
                    const Steps &s, int n)
{
    if (run_bytes <= max_work_bytes - plan_bytes)
        return true;
    const double entry = (static_cast<double>(n) * n + n) * sizeof(double);
    const double tables = s.distinct * entry;
    const double run = run_bytes == SIZE_MAX ? tables : static_cast<double>(run_bytes);
    return fail(c, "memory", "the call needs %.17g bytes of working memory, at most %llu: the tables for %d "
                "distinct whole-step counts of the grid (from %d to %d) and %d states take "
                "%.17g bytes",
                static_cast<double>(plan_bytes) + run, max_work_bytes, s.distinct,
                s.distinct > 0 ? s.counts[0] : 0, s.kmax, n, tables);
}

// An output array, zero-filled. It goes into its slot only once the call
// has run to the end (Outputs::store), so that a call interrupted on the way
// leaves no output behind: the host reclaims what it did not receive.
struct Outputs {
    mxArray *array[2] = {nullptr, nullptr};
    double *create(int slot, int rows, int cols)
    {
        const mwSize dims[2] = {static_cast<mwSize>(rows), static_cast<mwSize>(cols)};
        array[slot] = mxCreateNumericArray(2, dims, mxDOUBLE_CLASS, mxREAL);
        return mxGetPr(array[slot]);
    }
    void store(mxArray *plhs[]) const
    {
        for (int slot = 0; slot < 2; ++slot)
            if (array[slot] != nullptr)
                plhs[slot] = array[slot];
    }
};

// [X, U] = lagsim(A, B, Ad, Bd, h, u, t, tau, x0)
void delayed(const Context &c, int nlhs, mxArray *plhs[], const mxArray *prhs[])
{
    static constexpr const char *names[9] = {"A", "B", "Ad", "Bd", "h", "u", "t", "tau", "x0"};
    Arg args[9];
    if (!load(c, args, prhs, names))
        return;
    const Arg &A = args[0], &B = args[1], &Ad = args[2], &Bd = args[3], &h = args[4],
              &u = args[5], &t = args[6], &tau = args[7], &x0 = args[8];
    const int n = A.rows;
    int N = 0;
    if (!states(A) || !vector(B, n) || !square(Ad, n, "A") || !vector(Bd, n) || !nonempty(h) ||
        !nonempty(tau) || !vector(x0, n) || !samples(t, &N))
        return;
    if (u.numel() < N) {
        fail(c, "size", "argument %d (%s) must hold at least N = %d values, one per sample time: %d x %d "
             "given",
             u.position, u.name, N, u.rows, u.cols);
        return;
    }

    const double hv = h.data()[0];
    const double delay = tau.data()[0];
    const double *times = t.data();
    const double *input = u.data();
    int first = 0;
    if (delay != 0.0) {  // -0 counts as zero, NaN does not
        first = first_delayed(times, N, delay);
        if (first >= N) {
            hostcheck::raise("lagsim:delayTooLarge", "Time delay is too large");
            return;
        }
    }

    char text[32], more[32];
    if (!(hv > 0.0 && hv <= DBL_MAX)) {
        hostcheck::number(hv, text, sizeof text);
        fail(c, "value", "argument %d (%s) must be a positive finite base step: %s given", h.position, h.name,
             text);
        return;
    }
    if (!sample_times(t, N))
        return;
    if (delay < 0.0) {
        hostcheck::number(delay, text, sizeof text);
        fail(c, "value", "argument %d (%s) must not be negative: %s given", tau.position, tau.name, text);
        return;
    }
    if (delay != 0.0 && times[0] - (times[first] - delay) > merge_tolerance) {
        hostcheck::number(times[first] - delay, text, sizeof text);
        hostcheck::number(times[0], more, sizeof more);
        fail(c, "value", "argument %d (%s) must start no later than the first delayed time: %s(%d) - tau = "
             "%s comes before %s(1) = %s",
             t.position, t.name, t.name, first + 1, text, t.name, more);
        return;
    }

    // The plan: one pass over the grid, checked before anything runs.
    const bool with_delay = delay != 0.0;
    Plan plan;
    const auto lay_plan = [&](ltisim::Layout &l) { place(l, plan, N, first, with_delay); };
    const std::size_t plan_bytes = ltisim::measure(lay_plan);
    if (plan_bytes > max_work_bytes) {
        fail(c, "memory", "argument %d (%s) holds too many samples for one call: %d samples need %llu bytes "
             "of working memory, at most %llu",
             t.position, t.name, N, static_cast<unsigned long long>(plan_bytes),
             max_work_bytes);
        return;
    }
    void *plan_block = mxCalloc(plan_bytes, 1);
    ltisim::carve(plan_block, lay_plan);
    plan_call(plan, times, input, N, hv, delay, first);
    if (!step_counts(plan.steps, hv, h))
        return;

    // With a delay only the states of the merged points that stand for an
    // output sample are kept, straight into X.
    Tables tables;
    PropagationWork work;
    const auto lay_run = [&](ltisim::Layout &l) {
        place(l, tables, plan.steps, n);
        place(l, work, n, with_delay);
    };
    const std::size_t run_bytes = ltisim::measure(lay_run);
    if (!working_memory(c, plan_bytes, run_bytes, plan.steps, n))
        return;

    // Checked: from here on nothing fails (but the user may interrupt).
    Outputs outputs;
    double *X = outputs.create(0, n, N);
    double *U = nlhs >= 2 ? outputs.create(1, N, 1) : nullptr;
    if (N > 0) {
        void *run_block = mxCalloc(run_bytes, 1);
        ltisim::carve(run_block, lay_run);
        const Plant plant{A.data(), B.data(), Ad.data(), Bd.data(), n};
        const ltisim::simd::Isa isa = ltisim::simd::choose();
        build_tables(plan.steps, plant, tables, isa);
        prepare(work, plant, plan.held, plan.steps.intervals);
        if (!with_delay) {
            propagate(plan.steps, plant, tables, input, x0.data(), Trajectory{X}, work, isa);
            if (U != nullptr)
                matcopy(U, input, N, 1);
        } else {
            // Output sample first + i reports the state at its shifted time,
            // merged point pick[i], and the input held there; earlier
            // samples stay zero.
            const Trajectory out{X + static_cast<std::ptrdiff_t>(first) * n, plan.pick,
                                 plan.picks};
            propagate(plan.steps, plant, tables, plan.held, x0.data(), out, work, isa);
            if (U != nullptr)
                for (int i = 0; i < plan.picks; ++i)
                    U[first + i] = plan.held[plan.pick[i]];
        }
    }
    outputs.store(plhs);
}

// X = lagsim(A1, B1, A2, B2, u, x0)
void recurrence(const Context &c, mxArray *plhs[], const mxArray *prhs[])
{
    static constexpr const char *names[6] = {"A1", "B1", "A2", "B2", "u", "x0"};
    Arg args[6];
    if (!load(c, args, prhs, names))
        return;
    const Arg &A1 = args[0], &B1 = args[1], &A2 = args[2], &B2 = args[3], &u = args[4],
              &x0 = args[5];
    const int n = A1.rows;
    int N = 0;
    if (!states(A1) || !vector(B1, n) || !square(A2, n, "A1") || !vector(B2, n) ||
        !samples(u, &N) || !vector(x0, n))
        return;

    Outputs outputs;
    double *X = outputs.create(0, n, N);
    RecurrenceWork work;
    const auto lay = [&](ltisim::Layout &l) { place(l, work, n); };
    void *block = mxCalloc(ltisim::measure(lay), 1);
    ltisim::carve(block, lay);
    // Column i is the state after the first stage of sample i; the second
    // stage, driven by the same sample, carries it on to the next.
    recurrence(Recurrence{A1.data(), B1.data(), A2.data(), B2.data(), n}, u.data(), N, x0.data(),
               X, work, ltisim::simd::choose());
    mxFree(block);
    outputs.store(plhs);
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    const Context nine{"lagsim"};
    if (nlhs > 2) {
        fail(nine, "outputs", "at most two outputs (X, U) can be requested: %d requested", nlhs);
        return;
    }
    if (nrhs < 6) {
        fail(nine, "arguments",
             "expected 9 arguments (A, B, Ad, Bd, h, u, t, tau, x0) or 6 (A1, B1, A2, B2, u, "
             "x0): %d given",
             nrhs);
        return;
    }
    if (nrhs == 9) {
        delayed(nine, nlhs, plhs, prhs);
        return;
    }
    // Any other count from six up reads the first six arguments as the
    // recurrence; its errors say so, for a caller who meant nine.
    char prefix[128];
    if (nrhs == 6)
        std::snprintf(prefix, sizeof prefix, "six-argument form (A1, B1, A2, B2, u, x0): ");
    else
        std::snprintf(prefix, sizeof prefix,
                      "%d arguments, read as the six-argument form (A1, B1, A2, B2, u, x0): ",
                      nrhs);
    recurrence(Context{"lagsim", prefix}, plhs, prhs);
}

}  // namespace lagsim
