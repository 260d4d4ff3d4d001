// SPDX-License-Identifier: BSD-3-Clause
// Entry point of lagsim: checks the arguments, then runs the delayed-input
// simulation (nine arguments) or the two-stage recurrence (any other count).
//
// Every check comes before anything is read beyond what it has already
// proved safe, and before any output is created; a call that passes them
// gives exactly the results of the unchecked algorithm.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/layout.h"
#include "common/pace.h"
#include "host/checks.h"
#include "lagsim/library.h"
#include "lagsim/plan.h"
#include "lagsim/simulation.h"

namespace lagsim {
namespace {

using hostcheck::Context;
using hostcheck::fail;
using hostcheck::Number;

// Largest order whose n x n matrices the kernel can index in int.
constexpr int max_states = 46340;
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

// Samples checked between two charges of the pacing.
constexpr int pace_block = 4096;

bool sample_times(const Arg &t, int N)
{
    const double *v = t.data();
    ltisim::Pace<> pace;
    for (int start = 0; start < N; start += pace_block) {
        pace.charge(4 * pace_block);  // a load, two tests and a compare a sample
        const int end = N - start > pace_block ? start + pace_block : N;
        for (int i = start; i < end; ++i) {
            const bool finite = v[i] >= -DBL_MAX && v[i] <= DBL_MAX;
            if (finite && (i == 0 || v[i] >= v[i - 1]))
                continue;
            if (!finite)
                return fail(*t.c, "value", "argument %d (%s) must be finite and non-decreasing: %s(%d) = %s",
                            t.position, t.name, t.name, i + 1, Number(v[i]).text);
            return fail(*t.c, "value",
                        "argument %d (%s) must be finite and non-decreasing: %s(%d) = %s follows "
                        "%s(%d) = %s",
                        t.position, t.name, t.name, i + 1, Number(v[i]).text, t.name, i,
                        Number(v[i - 1]).text);
        }
    }
    return true;
}

// dst[0..count) <- src[0..count), or zeros without a source; paced.
void copy_paced(double *dst, const double *src, long long count)
{
    ltisim::Pace<> pace;
    for (long long start = 0; start < count; start += pace_block) {
        pace.charge(pace_block);
        const long long end = count - start > pace_block ? start + pace_block : count;
        for (long long i = start; i < end; ++i)
            dst[i] = src != nullptr ? src[i] : 0.0;
    }
}
void zero_paced(double *dst, long long count) { copy_paced(dst, nullptr, count); }

// ---- Warnings: calls that run, but probably not as meant -------------------
// Each kind at most once per call; each can be silenced by its identifier.

// "h is 1 x 3, only h(1) = 0.025 is used" into text, for a scalar argument
// given several values; nothing for one value.
void several_values(const Arg &a, char *text, std::size_t size)
{
    if (a.numel() > 1)
        std::snprintf(text, size, "%s is %d x %d, only %s(1) = %s is used", a.name, a.rows, a.cols,
                      a.name, Number(a.data()[0]).text);
    else
        text[0] = '\0';
}

void warn_several_values(const Context &c, const Arg &h, const Arg &tau)
{
    char first[160], second[160];
    several_values(h, first, sizeof first);
    several_values(tau, second, sizeof second);
    if (*first == '\0' && *second == '\0')
        return;
    hostcheck::warn(c, "nonScalar",
                    "%s%s%s: one call takes one base step and one delay; for several values call "
                    "lagsim once for each",
                    first, *first != '\0' && *second != '\0' ? "; " : "", second);
}

// A sample argument with several rows and several columns: how it was read.
void matrix_samples(const Arg &a, int N, bool counts, char *text, std::size_t size)
{
    if (a.rows <= 1 || a.cols <= 1)
        text[0] = '\0';
    else if (counts)  // it gives N: its first column
        std::snprintf(text, size, "%s is %d x %d, its first column is read as N = %d samples", a.name,
                      a.rows, a.cols, N);
    else  // N comes from t: the first N values in column order
        std::snprintf(text, size, "%s is %d x %d, its first %d values in column order are read as the "
                      "N = %d samples",
                      a.name, a.rows, a.cols, N, N);
}

// t and u of the delayed form (counts: t), or u alone (t null) of the
// recurrence.
void warn_matrix_samples(const Context &c, const Arg *t, const Arg &u, int N)
{
    char first[160] = "", second[160];
    if (t != nullptr)
        matrix_samples(*t, N, true, first, sizeof first);
    matrix_samples(u, N, t == nullptr, second, sizeof second);
    if (*first == '\0' && *second == '\0')
        return;
    hostcheck::warn(c, "matrixSamples", "%s%s%s: give the samples as a row or a column", first,
                    *first != '\0' && *second != '\0' ? "; " : "", second);
}

// An interval that dt / h puts just short of a whole number of base steps:
// it gets one step fewer and an Euler step of nearly h, an error of order
// h^2 where the caller surely meant none.
void warn_short_by_rounding(const Context &c, const Steps &s, double h, bool merged)
{
    if (s.short_by_rounding < 0)
        return;
    const double dt = s.short_to - s.short_from;
    const Split sp = split(dt, h);
    hostcheck::warn(c, "stepRounding",
                    "the interval from %s to %s%s is %s long: %d whole steps of h = %s and an "
                    "Euler step of %s, where the rounding of the times took one whole step away; "
                    "[h, Ad, Bd] = lagstep (A, B, t, tau) gives a base step that divides every "
                    "interval",
                    Number(s.short_from).text, Number(s.short_to).text,
                    merged ? " (of the sample times merged with the shifted times t - tau)" : "",
                    Number(dt).text, sp.steps, Number(h).text, Number(sp.rem).text);
}

// ---- The plan of a nine-argument call --------------------------------------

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
// with the shifted output times. Intervals a rounding short of a whole
// number of steps are watched for: within 2^-46 (64 units in the last place
// of a double) of the largest time. A grid with an interval beyond the step
// limit is left unfinished (step_counts refuses it from what the intervals
// recorded), so that its counts are never sorted.
void plan_call(Plan &p, const double *t, const double *u, int N, double h, double tau,
               int first)
{
    StepPlanner planner(p.steps, h);
    if (N > 0)
        planner.watch_rounding(std::ldexp(std::fmax(std::fabs(t[0]), std::fabs(t[N - 1])), -46));
    if (tau == 0.0) {
        for (int i = 0; i + 1 < N; ++i)
            planner.add(t[i], t[i + 1]);
        p.held = u;
    } else {
        Merge merge(t, u, tau, N, first);
        Merge::Point point;
        double before = 0.0;
        int j = 0;
        while (merge.next(point)) {
            if (j > 0)
                planner.add(before, point.time);
            p.merged_held[j] = point.held;
            if (point.picked)
                p.pick[p.picks++] = j;
            before = point.time;
            ++j;
        }
        p.held = p.merged_held;
    }
    if (p.steps.refused < 0 && p.steps.kmax <= max_steps)
        planner.finish();
}

// The plan's step counts: every interval must split into 0 .. max_steps
// whole base steps.
bool step_counts(const Steps &s, double h, const Arg &h_arg)
{
    if (s.refused < 0 && s.kmax <= max_steps)
        return true;
    const double dt = s.refused >= 0 ? s.refused_dt : s.longest;
    if (dt < 0.0) {
        // Only a merged grid steps back: where sample times lie closer
        // together than the merge tolerance. A step back shorter than h is
        // a short backward Euler step; one of h or more has no whole-step
        // count.
        return fail(*h_arg.c, "steps",
                    "argument %d (%s) = %s is too small for this delay: sample times closer "
                    "together than the merge tolerance %s make the merged grid step back by %s, "
                    "and a step back must be shorter than h",
                    h_arg.position, h_arg.name, Number(h).text, Number(merge_tolerance).text,
                    Number(-dt).text);
    }
    return fail(*h_arg.c, "steps",
                "argument %d (%s) = %s is too small: an interval of %s needs %s whole "
                "base steps, at most %d",
                h_arg.position, h_arg.name, Number(h).text, Number(dt).text, Number(dt / h).text,
                max_steps);
}

// ---- Memory ----------------------------------------------------------------
// A call's working memory is its plan (the grid: bytes per sample) and its
// run (a table entry of n x n + n doubles per distinct whole-step count,
// buffers, scratch). Both are bounded before either is taken: the plan with
// the least run any grid needs, one table entry; the run once the plan
// knows its counts.

// Bytes of the run for the tables of `s` and the propagation's scratch.
std::size_t run_bytes(const Steps &s, int n, bool delayed, Tables *tables, PropagationWork *work)
{
    Tables t;
    PropagationWork w;
    return ltisim::measure([&](ltisim::Layout &l) {
        place(l, tables != nullptr ? *tables : t, s, n);
        place(l, work != nullptr ? *work : w, n, delayed);
    });
}

bool fits(std::size_t plan, std::size_t run)
{
    return plan <= max_work_bytes && run <= max_work_bytes - plan;
}

// Before the plan: the plan itself and one table entry.
bool memory_before_plan(const Context &c, const Arg &t, const Arg &A, std::size_t plan, int N, int n,
                        bool delayed)
{
    Steps least;
    int zero = 0;
    least.counts = &zero;
    least.distinct = N > 1 ? 1 : 0;
    const std::size_t run = run_bytes(least, n, delayed, nullptr, nullptr);
    if (fits(plan, run))
        return true;
    // Name what is too large: the samples when the plan outweighs the run.
    const double total = static_cast<double>(plan) + static_cast<double>(run);
    if (plan >= run)
        return fail(c, "memory",
                    "argument %d (%s) holds too many samples for one call: N = %d samples%s need "
                    "%s bytes of working memory, at most %llu; simulate the grid in shorter "
                    "pieces",
                    t.position, t.name, N, delayed ? " with a delay" : "", Number(total).text,
                    max_work_bytes);
    return fail(c, "memory",
                "argument %d (%s) has too many states for one call: with n = %d states a table "
                "entry and the working vectors need %s bytes of working memory, at most %llu",
                A.position, A.name, n, Number(total).text, max_work_bytes);
}

// After the plan: the tables for the counts that occur.
bool memory_after_plan(const Context &c, std::size_t plan, std::size_t run, const Steps &s, int n,
                       double h)
{
    if (fits(plan, run))
        return true;
    const double total = static_cast<double>(plan) + static_cast<double>(run);
    return fail(c, "memory",
                "the grid's intervals take %d distinct whole-step counts of h = %s (from %d to "
                "%d), whose tables for n = %d states make the call need %s bytes of working "
                "memory, at most %llu; a base step that splits the intervals into fewer distinct "
                "counts needs fewer (lagstep finds one for most grids)",
                s.distinct, Number(h).text, s.distinct > 0 ? s.counts[0] : 0, s.kmax, n,
                Number(total).text, max_work_bytes);
}

// The output arrays, every element of which the call writes. They go into
// their slots only once the call has run to the end (Outputs::store), so
// that a call interrupted on the way leaves no output behind: the host
// reclaims what it did not receive.
struct Outputs {
    mxArray *array[2] = {nullptr, nullptr};
    bool failed = false;  // only where a host's error call returns
    double *create(const Context &c, int slot, int rows, int cols, const char *what)
    {
        array[slot] = hostcheck::create_unfilled(c, static_cast<std::size_t>(rows),
                                                 static_cast<std::size_t>(cols), what);
        failed = failed || array[slot] == nullptr;
        return array[slot] != nullptr ? mxGetPr(array[slot]) : nullptr;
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

    if (!(hv > 0.0 && hv <= DBL_MAX)) {
        fail(c, "value", "argument %d (%s) must be a positive finite base step: %s given", h.position, h.name,
             Number(hv).text);
        return;
    }
    if (!sample_times(t, N))
        return;
    if (delay < 0.0) {
        fail(c, "value", "argument %d (%s) must not be negative: %s given", tau.position, tau.name,
             Number(delay).text);
        return;
    }
    if (delay != 0.0 && times[0] - (times[first] - delay) > merge_tolerance) {
        // The state of the first delayed sample is the state at its shifted
        // time, which the grid must reach from its start.
        fail(c, "value",
             "argument %d (%s) must start at or before %s(%d) - tau = %s (to within %s): sample "
             "%d, the first at or after tau, reports the state at that time of the input's "
             "axis; %s(1) = %s given",
             t.position, t.name, t.name, first + 1, Number(times[first] - delay).text,
             Number(merge_tolerance).text, first + 1, t.name, Number(times[0]).text);
        return;
    }
    warn_several_values(c, h, tau);
    warn_matrix_samples(c, &t, u, N);

    // The plan: one pass over the grid, bounded before its block is taken
    // and checked before anything runs.
    const bool with_delay = delay != 0.0;
    Plan plan;
    const auto lay_plan = [&](ltisim::Layout &l) { place(l, plan, N, first, with_delay); };
    const std::size_t plan_bytes = ltisim::measure(lay_plan);
    if (!memory_before_plan(c, t, A, plan_bytes, N, n, with_delay))
        return;
    void *plan_block = hostcheck::take_unfilled(c, plan_bytes, "the plan of the grid");
    if (plan_block == nullptr)
        return;
    ltisim::carve(plan_block, lay_plan);
    plan_call(plan, times, input, N, hv, delay, first);
    if (!step_counts(plan.steps, hv, h))
        return;
    warn_short_by_rounding(c, plan.steps, hv, with_delay);

    // With a delay only the states of the merged points that stand for an
    // output sample are kept, straight into X.
    Tables tables;
    PropagationWork work;
    const std::size_t run = run_bytes(plan.steps, n, with_delay, &tables, &work);
    if (!memory_after_plan(c, plan_bytes, run, plan.steps, n, hv))
        return;

    // Checked: from here on nothing fails (but the user may interrupt, or
    // the host run out of memory).
    Outputs outputs;
    double *X = outputs.create(c, 0, n, N, "the output X");
    double *U = nlhs >= 2 ? outputs.create(c, 1, N, 1, "the output U") : nullptr;
    if (outputs.failed)
        return;
    if (N > 0) {
        void *run_block = hostcheck::take_unfilled(c, run, "the tables and working vectors");
        if (run_block == nullptr)
            return;
        ltisim::carve(run_block, [&](ltisim::Layout &l) {
            place(l, tables, plan.steps, n);
            place(l, work, n, with_delay);
        });
        // The samples before the first delayed one have no state: zeros.
        zero_paced(X, static_cast<long long>(first) * n);
        if (U != nullptr)
            zero_paced(U, first);
        const Plant plant{A.data(), B.data(), Ad.data(), Bd.data(), n};
        const ltisim::simd::Isa isa = ltisim::simd::choose();
        build_tables(plan.steps, plant, tables, isa);
        prepare(work, plant, plan.held, plan.steps.intervals);
        if (!with_delay) {
            propagate(plan.steps, plant, tables, input, x0.data(), Trajectory{X}, work, isa);
            if (U != nullptr)
                copy_paced(U, input, N);
        } else {
            // Output sample first + i reports the state at its shifted time,
            // merged point pick[i], and the input held there.
            const Trajectory out{X + static_cast<std::ptrdiff_t>(first) * n, plan.pick,
                                 plan.picks};
            propagate(plan.steps, plant, tables, plan.held, x0.data(), out, work, isa);
            if (U != nullptr) {
                ltisim::Pace<> pace;
                for (int i = 0; i < plan.picks; ++i) {
                    pace.charge(1);
                    U[first + i] = plan.held[plan.pick[i]];
                }
            }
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
    warn_matrix_samples(c, nullptr, u, N);

    Outputs outputs;
    double *X = outputs.create(c, 0, n, N, "the output X");
    RecurrenceWork work;
    const auto lay = [&](ltisim::Layout &l) { place(l, work, n); };
    void *block = hostcheck::take(c, ltisim::measure(lay), "the working vectors");
    if (outputs.failed || block == nullptr)
        return;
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
    const Context six{"lagsim", prefix};
    if (nlhs > 1) {
        fail(six, "outputs", "it gives one output, X: %d requested", nlhs);
        return;
    }
    if (nrhs != 6)
        hostcheck::warn(nine, "argumentCount",
                        "%d arguments given: read as the recurrence X = lagsim (A1, B1, A2, B2, u, "
                        "x0), arguments 7 and later ignored; the delayed form takes 9 arguments "
                        "(A, B, Ad, Bd, h, u, t, tau, x0)",
                        nrhs);
    recurrence(six, plhs, prhs);
}

}  // namespace lagsim
