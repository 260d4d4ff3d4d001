// SPDX-License-Identifier: BSD-3-Clause
// One call of lagsim: the checks of both forms, their warnings and limits,
// then the plan object runs it (lagsim/propagation.h).
#include "lagsim/call.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/checks.h"
#include "common/guard.h"
#include "common/pace.h"
#include "common/pool.h"
#include "lagsim/kernels.h"
#include "lagsim/pair_check.h"
#include "lagsim/propagation.h"
#include "ltisim/lagsim_routines.h"

namespace ltisim::lag {
namespace {

using ltisim::Argument;
using ltisim::CallHost;
using ltisim::checks::Context;
using ltisim::checks::fail;
using ltisim::checks::Message;
using ltisim::checks::Number;

// Largest order whose n x n matrices the kernel can index in int.
constexpr int max_states = 46340;
// Working memory one call may take besides its arguments and outputs: the
// plan of the grid, the tables and the scratch. Far more than a call can
// plausibly need, and well below what would bring a host down.
constexpr unsigned long long max_work_bytes = 2147483648ull;  // 2 GiB

// An argument with its place in the call, its counts read.
struct Arg {
    const Context *c = nullptr;
    const Argument *a = nullptr;
    int position = 0;
    const char *name = "";
    int rows = 0;
    int cols = 0;

    const double *data() const { return a->data; }
    long long numel() const { return static_cast<long long>(rows) * cols; }
};

// Checks the arguments' kinds and counts, in order; those that `pageable`
// names (by position) may hold pages.
template <int Count>
void load(const Context &c, Arg (&args)[Count], const Argument *given,
          const char *const (&names)[Count], const char *pageable)
{
    for (int i = 0; i < Count; ++i) {
        Arg &a = args[i];
        a.c = &c;
        a.a = &given[i];
        a.position = i + 1;
        a.name = names[i];
        ltisim::checks::readable(c, given[i], a.position, a.name, pageable[i] == '1');
        a.rows = static_cast<int>(given[i].rows);
        a.cols = static_cast<int>(given[i].cols);
    }
}

// The state matrix that fixes n: square, and small enough to index.
void states(const Arg &a)
{
    if (a.rows != a.cols)
        fail(*a.c, "size",
             Message("argument %d (%s) must be a square state matrix: %d x %d given", a.position,
                     a.name, a.rows, a.cols));
    if (a.rows > max_states)
        fail(*a.c, "size",
             Message("argument %d (%s) is too large: %d states, at most %d", a.position, a.name,
                     a.rows, max_states));
}

void square(const Arg &a, int n, const char *like)
{
    if (a.rows != n || a.cols != n)
        fail(*a.c, "size",
             Message("argument %d (%s) must be %d x %d like %s: %d x %d given", a.position, a.name,
                     n, n, like, a.rows, a.cols));
}

// Exactly n values, as a row or a column.
void vector(const Arg &a, int n)
{
    if (a.numel() != n || !(a.rows == 1 || a.cols == 1 || n == 0))
        fail(*a.c, "size",
             Message("argument %d (%s) must hold n = %d values as a row or a column: %d x %d given",
                     a.position, a.name, n, a.rows, a.cols));
}

void nonempty(const Arg &a)
{
    if (a.numel() <= 0)
        fail(
            *a.c, "size",
            Message("argument %d (%s) must not be empty (its first element is used): %d x %d given",
                    a.position, a.name, a.rows, a.cols));
}

// Number of samples: the rows of the sample argument, or its columns when it
// has exactly one row (of a matrix with several rows the first column).
int samples(const Arg &a)
{
    const int N = a.rows == 1 ? a.cols : a.rows;
    if (a.numel() < N)  // several rows and no column
        fail(*a.c, "size",
             Message("argument %d (%s) must hold its samples as a row, a column or the first "
                     "column of a matrix: %d x %d given",
                     a.position, a.name, a.rows, a.cols));
    if (N > INT_MAX / 2)
        fail(*a.c, "size",
             Message("argument %d (%s) has too many samples: %d, at most %d", a.position, a.name, N,
                     INT_MAX / 2));
    return N;
}

// Finite and non-decreasing, paced. Each block is first tested without a
// branch, in the widest vectors of the instruction set in use; only a block
// that fails is searched for the first fault.
void sample_times(const Arg &t, int N, const ltisim::Interrupt &stop)
{
    constexpr int block = 4096;
    const double *v = t.data();
    const Kernels &k = kernels();
    ltisim::Pace<> pace(stop);
    for (int start = 0; start < N; start += block) {
        pace.charge(4 * block);  // a load, two tests and an and a sample
        const int end = N - start > block ? start + block : N;
        if (k.in_order(v, start, end))
            continue;
        for (int i = start; i < end; ++i) {
            const bool finite = v[i] >= -DBL_MAX && v[i] <= DBL_MAX;
            if (finite && (i == 0 || v[i] >= v[i - 1]))
                continue;
            if (!finite)
                fail(*t.c, "value",
                     Message("argument %d (%s) must be finite and non-decreasing: %s(%d) = %s",
                             t.position, t.name, t.name, i + 1, Number(v[i]).text));
            fail(*t.c, "value",
                 Message("argument %d (%s) must be finite and non-decreasing: %s(%d) = %s follows "
                         "%s(%d) = %s",
                         t.position, t.name, t.name, i + 1, Number(v[i]).text, t.name, i,
                         Number(v[i - 1]).text));
        }
    }
}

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

void warn_several_values(CallHost &host, const Context &c, const Arg &h, const Arg &tau)
{
    char first[160], second[160];
    several_values(h, first, sizeof first);
    several_values(tau, second, sizeof second);
    if (*first == '\0' && *second == '\0')
        return;
    ltisim::checks::warn(
        host, c, "nonScalar",
        "%s%s%s: one call takes one base step and one delay; for several delays give one "
        "per page (reshape (tau, 1, 1, [])), for several base steps call lagsim once for each",
        first, *first != '\0' && *second != '\0' ? "; " : "", second);
}

// A sample argument with several rows and several columns: how it was read.
void matrix_samples(const Arg &a, int N, bool counts, char *text, std::size_t size)
{
    if (a.rows <= 1 || a.cols <= 1)
        text[0] = '\0';
    else if (counts)  // it gives N: its first column
        std::snprintf(text, size, "%s is %d x %d, its first column is read as N = %d samples",
                      a.name, a.rows, a.cols, N);
    else  // N comes from t: the first N values in column order
        std::snprintf(text, size,
                      "%s is %d x %d, its first %d values in column order are read as the "
                      "N = %d samples",
                      a.name, a.rows, a.cols, N, N);
}

// t and u of the delayed form (counts: t), or u alone (t null) of the
// recurrence.
void warn_matrix_samples(CallHost &host, const Context &c, const Arg *t, const Arg &u, int N)
{
    char first[160] = "", second[160];
    if (t != nullptr)
        matrix_samples(*t, N, true, first, sizeof first);
    matrix_samples(u, N, t == nullptr, second, sizeof second);
    if (*first == '\0' && *second == '\0')
        return;
    ltisim::checks::warn(host, c, "matrixSamples", "%s%s%s: give the samples as a row or a column",
                         first, *first != '\0' && *second != '\0' ? "; " : "", second);
}

// "the interval from <from> to <to><grid> is <dt> long: <k> whole steps of
// h = <h> and an Euler step <before><remainder><after>; [h, Ad, Bd] =
// lagstep ..." as the warning `kind`: the one message of the two below.
void warn_interval(CallHost &host, const Context &c, const char *kind, double from, double to,
                   double h, const char *grid, const char *before, const char *after)
{
    const double dt = to - from;
    const Split sp = split(dt, h);
    ltisim::checks::warn(host, c, kind,
                         "the interval from %s to %s%s is %s long: %d whole steps of h = %s and an "
                         "Euler step %s%s%s; [h, Ad, Bd] = lagstep (A, B, t, tau) gives a base "
                         "step that divides every interval",
                         Number(from).text, Number(to).text, grid, Number(dt).text, sp.steps,
                         Number(h).text, before, Number(sp.rem).text, after);
}

// An interval that dt / h puts just short of a whole number of base steps:
// it gets one step fewer and an Euler step of nearly h, an error of order
// h^2 where the caller surely meant none.
void warn_short_by_rounding(CallHost &host, const Context &c, const Steps &s, double h,
                            const char *grid)
{
    if (s.short_by_rounding >= 0)
        warn_interval(host, c, "stepRounding", s.short_from, s.short_to, h, grid, "of ",
                      ", where the rounding of the times took one whole step away");
}

// An interval that ends in an Euler step over more than a negligible
// remainder: the state there is only first-order accurate in it.
void warn_remainder(CallHost &host, const Context &c, const Steps &s, double h, const char *grid)
{
    if (s.long_remainder >= 0)
        warn_interval(host, c, "remainder", s.remainder_from, s.remainder_to, h, grid,
                      "over the remainder ",
                      ", more than 1e-06 h, so the states from there on are only first-order "
                      "accurate");
}

// What the grid of the warnings above is: the sample times, or merged with
// the shifted times of one delay (of page `page` of a paged tau, or 0).
void grid_name(char *text, std::size_t size, double delay, int page)
{
    if (delay == 0.0)
        text[0] = '\0';
    else if (page == 0)
        std::snprintf(text, size, " (of the sample times merged with the shifted times t - tau)");
    else
        std::snprintf(text, size,
                      " (of the sample times merged with the shifted times t - tau, tau = %s of "
                      "page %d)",
                      Number(delay).text, page);
}

// (Ad, Bd) not the exact pair of (A, B) for h, on the first page found so
// within the check's budget (lagsim/pair_check.h).
void warn_pair_mismatch(CallHost &host, const Context &c, const PairOperands &operands,
                        double h, const Steps &s, const ltisim::Interrupt &stop)
{
    const int n = operands.n;
    const CallWork work{
        s.intervals, s.kmax,
        operands.K > 1
            ? ltisim::threads_for(host.threads, operands.K, (2.0 * n * n + 32) * s.intervals)
            : 1};
    const PairCheck r = check_pairs(operands, h, work, host, stop);
    if (r.page < 0)
        return;
    char page[32] = "";
    if (r.page > 0)
        std::snprintf(page, sizeof page, "page %d: ", r.page);
    ltisim::checks::warn(
        host, c, "pairMismatch",
        "%s(Ad, Bd) is not the exact pair of (A, B) for h = %s: Ad is off by %s and Bd by %s "
        "relative to the exact pair (1-norm), where rounding explains %s at most; "
        "[Ad, Bd] = zohpair (A, B, h) gives the pair, [h, Ad, Bd] = lagstep (A, B, t, tau) a "
        "base step that divides every interval with its pair",
        page, Number(h).text, Number(r.Ad_off).text, Number(r.Bd_off).text,
        Number(r.tolerance).text);
}

// ---- Limits of the plan ----------------------------------------------------

// The plan's step counts: every interval must split into 0 .. max_steps
// whole base steps.
void step_counts(const Steps &s, double h, const Arg &h_arg)
{
    const double dt = s.refused >= 0 ? s.refused_dt : s.longest;
    if (dt < 0.0) {
        // Only a merged grid steps back: where sample times lie closer
        // together than the merge tolerance. A step back shorter than h is
        // a short backward Euler step; one of h or more has no whole-step
        // count.
        fail(*h_arg.c, "steps",
             Message("argument %d (%s) = %s is too small for this delay: sample times closer "
                     "together than "
                     "the merge tolerance %s make the merged grid step back by %s, and a step back "
                     "must be "
                     "shorter than h",
                     h_arg.position, h_arg.name, Number(h).text, Number(merge_tolerance).text,
                     Number(-dt).text));
    }
    fail(*h_arg.c, "steps",
         Message("argument %d (%s) = %s is too small: an interval of %s needs %s whole base "
                 "steps, at most %d",
                 h_arg.position, h_arg.name, Number(h).text, Number(dt).text, Number(dt / h).text,
                 max_steps));
}

// A call's working memory is its plan (the grid: bytes per sample) and its
// run (a table entry of n x n + n doubles per distinct whole-step count,
// buffers, scratch). Both are bounded before either is taken: the plan with
// the least run any grid needs, one table entry; the run once the plan
// knows its counts.
bool fits(std::size_t plan, std::size_t run)
{
    return plan <= max_work_bytes && run <= max_work_bytes - plan;
}

void memory_before_plan(const Context &c, const Arg &t, const Arg &A, const Propagation &sim, int N,
                        int n, bool delayed)
{
    const std::size_t plan = sim.plan_bytes(), run = sim.least_run_bytes();
    if (fits(plan, run))
        return;
    // Name what is too large: the samples when the plan outweighs the run.
    const double total = static_cast<double>(plan) + static_cast<double>(run);
    if (plan >= run)
        fail(c, "memory",
             Message("argument %d (%s) holds too many samples for one call: N = %d samples%s need "
                     "%s bytes of "
                     "working memory, at most %llu; simulate the grid in shorter pieces",
                     t.position, t.name, N, delayed ? " with a delay" : "", Number(total).text,
                     max_work_bytes));
    fail(c, "memory",
         Message("argument %d (%s) has too many states for one call: with n = %d states a table "
                 "entry and the "
                 "working vectors need %s bytes of working memory, at most %llu",
                 A.position, A.name, n, Number(total).text, max_work_bytes));
}

void memory_after_plan(const Context &c, const Propagation &sim, int n, double h)
{
    const std::size_t plan = sim.plan_bytes(), run = sim.run_bytes();
    if (fits(plan, run))
        return;
    const Steps &s = sim.steps();
    const double total = static_cast<double>(plan) + static_cast<double>(run);
    fail(c, "memory",
         Message("the grid's intervals take %d distinct whole-step counts of h = %s (from %d to "
                 "%d), whose "
                 "tables for n = %d states make the call need %s bytes of working memory, at most "
                 "%llu; a base "
                 "step that splits the intervals into fewer distinct counts needs fewer (lagstep "
                 "finds one for "
                 "most grids)",
                 s.distinct, Number(h).text, s.distinct > 0 ? s.counts[0] : 0, s.kmax, n,
                 Number(total).text, max_work_bytes));
}

// ---- The two forms ---------------------------------------------------------

// ---- Delays ----------------------------------------------------------------

// The first sample at or after the delay (0 without one); none:
// lagsim:delayTooLarge. `page` names a delay of a paged tau (0: shared).
int delay_start(const Context &c, const double *times, int N, double delay, int page,
                const ltisim::Interrupt &stop)
{
    if (delay == 0.0)  // -0 counts as zero, NaN does not
        return 0;
    const int first = first_delayed(times, N, delay, stop);
    if (first >= N) {
        if (page == 0)
            ltisim::checks::raise("lagsim:delayTooLarge", "Time delay is too large");
        fail(c, "delayTooLarge", Message("Time delay is too large"));
    }
    return first;
}

// A delay the grid can take: not negative, and the grid starts by the
// shifted time of the first delayed sample.
void delay_value(const Arg &t, const Arg &tau, double delay, int first)
{
    const Context &c = *tau.c;
    if (delay < 0.0)
        fail(c, "value",
             Message("argument %d (%s) must not be negative: %s given", tau.position, tau.name,
                     Number(delay).text));
    const double *times = t.data();
    if (delay != 0.0 && times[0] - (times[first] - delay) > merge_tolerance) {
        // The state of the first delayed sample is the state at its shifted
        // time, which the grid must reach from its start.
        fail(c, "value",
             Message("argument %d (%s) must start at or before %s(%d) - tau = %s (to within %s): "
                     "sample %d, the "
                     "first at or after tau, reports the state at that time of the input's axis; "
                     "%s(1) = %s "
                     "given",
                     t.position, t.name, t.name, first + 1, Number(times[first] - delay).text,
                     Number(merge_tolerance).text, first + 1, t.name, Number(times[0]).text));
    }
}

// ---- The two forms ---------------------------------------------------------

// Where page k of each operand is: its data, offset by k pages when paged.
struct Paged {
    const Arg &a;
    std::ptrdiff_t size;  // doubles per page
    const double *at(int k) const
    {
        return a.a->paged ? a.data() + static_cast<std::ptrdiff_t>(k) * size : a.data();
    }
};

// A page's delay (any page of a shared tau: its first value).
double delay_of(const Arg &tau, int k) { return tau.a->paged ? tau.data()[k] : tau.data()[0]; }

// The pages of one plan: those whose delays have the same bits, in order.
struct Group {
    const int *pages;
    int count;
};

// Runs the pages of a group on its plan `sim`, on the call's threads, each
// with a block of its own for the tables and the working vectors (and the
// held inputs of a delayed grid). A thread keeps its tables from one page
// to the next when every page has the same plant.
template <typename PlantOf>
void run_pages(const Context &c, CallHost &host, const Propagation &sim, const Group &group,
               const PlantOf &plant, bool shared_plant, bool shared_u, const Paged &pu,
               const Paged &px0, double *X, double *U, int n, int N)
{
    const auto round = [](std::size_t bytes) { return (bytes + 63) / 64 * 64; };
    // Side by side in vector lanes where the set has a lane kernel for n,
    // one by one otherwise.
    const int W = sim.kernel_table().lane_width(n);
    const LanePages lanes(sim, W);
    const int items = W > 0 ? (group.count + W - 1) / W : group.count;
    const std::size_t run = round(sim.run_bytes());
    const std::size_t per_thread =
        W > 0 ? round(lanes.bytes()) : run + round(sim.held_doubles() * sizeof(double));
    // A page's work: its propagation, and its tables unless every page
    // shares them.
    const double page_work = (2.0 * n * n + 32) * sim.steps().intervals +
                             (shared_plant ? 0.0 : 2.0 * n * n * n * sim.steps().kmax);
    // Pages without states cost less than handing them out to workers.
    int threads =
        n == 0 ? 1 : ltisim::threads_for(host.threads, items, page_work * (W > 0 ? W : 1));
    // As many threads as their blocks fit the call's bound, one at least
    // (which memory_after_plan has admitted), and the host's memory.
    while (threads > 1 && (per_thread > max_work_bytes / static_cast<std::size_t>(threads) ||
                           !fits(sim.plan_bytes(), per_thread * static_cast<std::size_t>(threads))))
        --threads;
    const ltisim::checks::ThreadBlocks blocks =
        ltisim::checks::take_threads(host, c, per_thread, threads, "the tables and working vectors");
    bool built[ltisim::max_threads] = {};  // each thread's own
    const auto page_of = [&](int i) { return group.pages != nullptr ? group.pages[i] : i; };
    ltisim::Team(blocks.count, host, c.module)
        .run(items, [&](int item, int thread, const ltisim::Interrupt &stop) {
            unsigned char *mine = blocks.at[thread];
            if (W > 0) {
                // Lanes past the last page repeat it (their results, the
                // same bits, land on its own).
                LanePages::Page side[Kernels::max_lanes];
                for (int l = 0; l < W; ++l) {
                    const int i = item * W + l;
                    const std::ptrdiff_t k = page_of(i < group.count ? i : group.count - 1);
                    side[l] = {plant(static_cast<int>(k)), pu.at(static_cast<int>(k)),
                               px0.at(static_cast<int>(k)), X + k * n * N,
                               U != nullptr ? U + k * N : nullptr};
                }
                lanes.run(mine, side, shared_plant, shared_u, shared_plant && built[thread], stop);
                built[thread] = true;
                return;
            }
            const int k = page_of(item);
            Propagation page(sim, plant(k), pu.at(k), stop, reinterpret_cast<double *>(mine + run));
            page.prepare(mine, shared_plant && built[thread]);
            built[thread] = true;
            const std::ptrdiff_t at = k;
            page.propagate(px0.at(k), X + at * n * N, U != nullptr ? U + at * N : nullptr);
        });
    ltisim::checks::give_back(host, blocks);
}

// [X, U] = lagsim(A, B, Ad, Bd, h, u, t, tau, x0), one page or K
void delayed(const Context &c, int nlhs, const Argument *given, CallHost &host)
{
    static constexpr const char *names[9] = {"A", "B", "Ad", "Bd", "h", "u", "t", "tau", "x0"};
    Arg args[9];
    load(c, args, given, names, "111101011");
    const ltisim::checks::PageCount pages = ltisim::checks::page_count(c, given, 9, names);
    const Arg &A = args[0], &B = args[1], &Ad = args[2], &Bd = args[3], &h = args[4], &u = args[5],
              &t = args[6], &tau = args[7], &x0 = args[8];
    const int n = A.rows;
    states(A);
    vector(B, n);
    square(Ad, n, "A");
    vector(Bd, n);
    nonempty(h);
    nonempty(tau);
    if (tau.a->paged && tau.numel() != 1)
        fail(c, "size",
             Message("argument %d (%s) must hold one delay per page (1 x 1 x K) or be shared: "
                     "%d x %d x %d given",
                     tau.position, tau.name, tau.rows, tau.cols, pages.K));
    vector(x0, n);
    const int N = samples(t);
    if (u.numel() < N)
        fail(c, "size",
             Message("argument %d (%s) must hold at least N = %d values, one per sample time: %d x "
                     "%d given",
                     u.position, u.name, N, u.rows, u.cols));

    const double hv = h.data()[0];
    const double *times = t.data();
    // A shared delay is checked where a single call checks it; a paged one
    // page by page once the times are known to be in order.
    int first = 0;
    if (!tau.a->paged)
        first = delay_start(c, times, N, delay_of(tau, 0), 0, host.interrupt);
    if (!(hv > 0.0 && hv <= DBL_MAX))
        fail(c, "value",
             Message("argument %d (%s) must be a positive finite base step: %s given", h.position,
                     h.name, Number(hv).text));
    sample_times(t, N, host.interrupt);
    if (!tau.a->paged) {
        delay_value(t, tau, delay_of(tau, 0), first);
    } else {
        for (int k = 0; k < pages.K; ++k) {
            char prefix[64];
            std::snprintf(prefix, sizeof prefix, "page %d of tau: ", k + 1);
            const Context page{c.module, prefix};
            Arg paged_tau = tau;
            paged_tau.c = &page;
            const double delay = delay_of(tau, k);
            delay_value(t, paged_tau, delay,
                        delay_start(page, times, N, delay, k + 1, host.interrupt));
        }
    }
    warn_several_values(host, c, h, tau);
    warn_matrix_samples(host, c, &t, u, N);

    const auto K = static_cast<std::size_t>(pages.K);
    const Paged pA{A, static_cast<std::ptrdiff_t>(n) * n}, pB{B, n}, pAd{Ad, pA.size},
        pBd{Bd, n}, pu{u, static_cast<std::ptrdiff_t>(u.rows) * u.cols}, px0{x0, n};
    const auto plant = [&](int k) { return Plant{pA.at(k), pB.at(k), pAd.at(k), pBd.at(k), n}; };

    // The pages in groups of one delay each (a shared delay: one group), in
    // the order of their delays' bits; each group's grid is planned once.
    int *order = nullptr;
    if (tau.a->paged) {
        order = static_cast<int *>(
            ltisim::checks::take(host, c, K * sizeof(int), "the order of the delays"));
        for (int k = 0; k < pages.K; ++k)
            order[k] = k;
        std::sort(order, order + K, [&](int a, int b) {
            const auto da = std::bit_cast<std::uint64_t>(delay_of(tau, a));
            const auto db = std::bit_cast<std::uint64_t>(delay_of(tau, b));
            return da != db ? da < db : a < b;
        });
    }
    double *X = nullptr, *U = nullptr;
    bool warned_rounding = false, warned_remainder = false;
    for (int g = 0; g < pages.K || (g == 0 && !pages.paged);) {
        Group group{order != nullptr ? order + g : nullptr, pages.paged ? pages.K : 1};
        if (order != nullptr) {
            int end = g + 1;
            while (end < pages.K && std::bit_cast<std::uint64_t>(delay_of(tau, order[end])) ==
                                        std::bit_cast<std::uint64_t>(delay_of(tau, order[g])))
                ++end;
            group.count = end - g;
        }
        const int lead = order != nullptr ? order[g] : 0;
        const double delay = delay_of(tau, lead);
        // A shared delay's first sample is known from its check; each delay
        // of a paged tau is found again once per group.
        const int start = !tau.a->paged || delay == 0.0
                              ? first
                              : first_delayed(times, N, delay, host.interrupt);

        // The plan: one pass over the grid, bounded before its block is taken
        // and checked before anything runs.
        Propagation sim(plant(lead), Grid{times, pu.at(lead), N, delay, start}, hv,
                        host.interrupt,
                        PlanOptions{nullptr, true, true, true, pages.paged && u.a->paged});
        memory_before_plan(c, t, A, sim, N, n, delay != 0.0);
        void *plan_block = ltisim::checks::take(host, c, sim.plan_bytes(), "the plan of the grid");
        sim.plan(plan_block);
        if (!sim.within_step_limit())
            step_counts(sim.steps(), hv, h);
        // The plan's warnings, each once per call: the first group's grid
        // that has its case.
        char grid[160];
        grid_name(grid, sizeof grid, delay, tau.a->paged ? lead + 1 : 0);
        if (!warned_rounding)
            warn_short_by_rounding(host, c, sim.steps(), hv, grid);
        warned_rounding = warned_rounding || sim.steps().short_by_rounding >= 0;
        if (!warned_remainder)
            warn_remainder(host, c, sim.steps(), hv, grid);
        warned_remainder = warned_remainder || sim.steps().long_remainder >= 0;
        memory_after_plan(c, sim, n, hv);

        // Checked: from here on nothing fails (but the user may interrupt, or
        // the host run out of memory).
        if (g == 0) {
            warn_pair_mismatch(host, c,
                               PairOperands{A.data(), B.data(), Ad.data(), Bd.data(), A.a->paged,
                                            B.a->paged, Ad.a->paged, Bd.a->paged, n, pages.K},
                               hv, sim.steps(), host.interrupt);
            X = ltisim::checks::output(host, c, 0, static_cast<std::size_t>(n),
                                       static_cast<std::size_t>(N), K, "the output X");
            U = nlhs >= 2 ? ltisim::checks::output(host, c, 1, static_cast<std::size_t>(N), 1, K,
                                                   "the output U")
                          : nullptr;
        }
        if (!pages.paged) {
            if (N > 0)
                sim.run(ltisim::checks::take(host, c, sim.run_bytes(),
                                             "the tables and working vectors"),
                        x0.data(), X, U);
            return;
        }
        if (N > 0)
            run_pages(c, host, sim, group, plant,
                      !(A.a->paged || B.a->paged || Ad.a->paged || Bd.a->paged), !u.a->paged, pu,
                      px0, X, U, n, N);
        host.give_back(plan_block);
        g += group.count;
    }
    if (pages.paged && pages.K == 0) {  // no pages: empty outputs
        ltisim::checks::output(host, c, 0, static_cast<std::size_t>(n),
                               static_cast<std::size_t>(N), 0, "the output X");
        if (nlhs >= 2)
            ltisim::checks::output(host, c, 1, static_cast<std::size_t>(N), 1, 0, "the output U");
    }
}

// X = lagsim(A1, B1, A2, B2, u, x0)
void recurrence(const Context &c, const Argument *given, CallHost &host)
{
    static constexpr const char *names[6] = {"A1", "B1", "A2", "B2", "u", "x0"};
    Arg args[6];
    load(c, args, given, names, "111111");
    const ltisim::checks::PageCount pages = ltisim::checks::page_count(c, given, 6, names);
    const Arg &A1 = args[0], &B1 = args[1], &A2 = args[2], &B2 = args[3], &u = args[4],
              &x0 = args[5];
    const int n = A1.rows;
    states(A1);
    vector(B1, n);
    square(A2, n, "A1");
    vector(B2, n);
    const int N = samples(u);
    vector(x0, n);
    warn_matrix_samples(host, c, nullptr, u, N);

    const auto K = static_cast<std::size_t>(pages.K);
    double *X = ltisim::checks::output(host, c, 0, static_cast<std::size_t>(n),
                                       static_cast<std::size_t>(N), K, "the output X");
    const Paged pA1{A1, static_cast<std::ptrdiff_t>(n) * n}, pB1{B1, n}, pA2{A2, pA1.size},
        pB2{B2, n}, pu{u, static_cast<std::ptrdiff_t>(u.rows) * u.cols}, px0{x0, n};
    const auto recurrence_of = [&](int k) {
        return Recurrence{pA1.at(k), pB1.at(k), pA2.at(k), pB2.at(k), n};
    };
    if (!pages.paged) {
        RecurrenceRun run(recurrence_of(0), host.interrupt);
        // Its scratch goes back before the call returns.
        void *block = ltisim::checks::take(host, c, run.bytes(), "the working vectors");
        run.run(block, u.data(), N, x0.data(), X);
        host.give_back(block);
        return;
    }
    const std::size_t per_thread =
        (RecurrenceRun(recurrence_of(0), host.interrupt).bytes() + 63) / 64 * 64;
    int threads = n == 0 ? 1 : ltisim::threads_for(host.threads, pages.K, (2.0 * n * n + 32) * N);
    const ltisim::checks::ThreadBlocks blocks =
        ltisim::checks::take_threads(host, c, per_thread, threads, "the working vectors");
    ltisim::Team(blocks.count, host, c.module)
        .run(pages.K, [&](int k, int thread, const ltisim::Interrupt &stop) {
            RecurrenceRun run(recurrence_of(k), stop);
            run.run(blocks.at[thread], pu.at(k), N, px0.at(k),
                    X + static_cast<std::ptrdiff_t>(k) * n * N);
        });
    ltisim::checks::give_back(host, blocks);
}

void checked(int nlhs, int nrhs, const Argument *args, CallHost &host)
{
    const Context nine{"lagsim"};
    ltisim::checks::settings(host, nine);
    if (nlhs > 2)
        fail(nine, "outputs",
             Message("at most two outputs (X, U) can be requested: %d requested", nlhs));
    if (nrhs < 6)
        fail(nine, "arguments",
             Message("expected 9 arguments (A, B, Ad, Bd, h, u, t, tau, x0) or 6 (A1, B1, A2, B2, "
                     "u, x0): %d given",
                     nrhs));
    if (nrhs == 9) {
        delayed(nine, nlhs, args, host);
        return;
    }
    // Any other count from six up reads the first six arguments as the
    // recurrence; its errors say so, for a caller who meant nine.
    char prefix[128];
    if (nrhs == 6)
        std::snprintf(prefix, sizeof prefix, "six-argument form (A1, B1, A2, B2, u, x0): ");
    else
        std::snprintf(
            prefix, sizeof prefix,
            "%d arguments, read as the six-argument form (A1, B1, A2, B2, u, x0): ", nrhs);
    const Context six{"lagsim", prefix};
    if (nlhs > 1)
        fail(six, "outputs", Message("it gives one output, X: %d requested", nlhs));
    if (nrhs != 6)
        ltisim::checks::warn(
            host, nine, "argumentCount",
            "%d arguments given: read as the recurrence X = lagsim (A1, B1, A2, B2, u, "
            "x0), arguments 7 and later ignored; the delayed form takes 9 arguments "
            "(A, B, Ad, Bd, h, u, t, tau, x0)",
            nrhs);
    recurrence(six, args, host);
}

}  // namespace

void call(int nlhs, int nrhs, const Argument *args, CallHost &host)
{
    ltisim::guarded("lagsim", [&] { checked(nlhs, nrhs, args, host); });
}

}  // namespace ltisim::lag
