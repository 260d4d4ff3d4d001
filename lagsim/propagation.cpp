// SPDX-License-Identifier: BSD-3-Clause
// The plan object of lagsim (lagsim/propagation.h).
#include "lagsim/propagation.h"

#include <cmath>
#include <cstddef>

#include "common/layout.h"
#include "common/pace.h"
#include "common/padded.h"

namespace ltisim::lag {
namespace {

// Elements zeroed between two charges of the pacing.
constexpr long long pace_block = 4096;

// dst[0..count) <- zeros; paced.
void zeros(double *dst, long long count, const ltisim::Interrupt &stop)
{
    ltisim::Pace<> pace(stop);
    for (long long start = 0; start < count; start += pace_block) {
        pace.charge(pace_block);
        const long long end = count - start > pace_block ? start + pace_block : count;
        for (long long i = start; i < end; ++i)
            dst[i] = 0.0;
    }
}

}  // namespace

Propagation::Propagation(const Plant &p, const Grid &g, double h, const ltisim::Interrupt &stop,
                         const PlanOptions &options)
    : p_(p), g_(g), h_(h), stop_(stop), options_(options), k_(kernels())
{
    Propagation copy = *this;
    plan_bytes_ = ltisim::measure([&](ltisim::Layout &l) { copy.lay_plan(l); });
}

Propagation::Propagation(const Propagation &planned, const Plant &p, const double *u,
                         const ltisim::Interrupt &stop, double *held)
    : p_(p), g_(planned.g_), h_(planned.h_), stop_(stop), options_(planned.options_),
      k_(planned.k_), steps_(planned.steps_), source_(planned.source_), pick_(planned.pick_),
      picks_(planned.picks_), plan_bytes_(planned.plan_bytes_), run_bytes_(planned.run_bytes_)
{
    g_.u = u;
    if (!g_.delayed()) {
        held_ = u;
        return;
    }
    if (source_ == nullptr) {  // the plan's own inputs: its held ones
        merged_held_ = planned.merged_held_;
        held_ = planned.held_;
        return;
    }
    const std::ptrdiff_t points = static_cast<std::ptrdiff_t>(steps_.intervals) + 1;
    ltisim::Pace<> pace(stop_);
    for (std::ptrdiff_t start = 0; start < points; start += 4096) {
        pace.charge(4096);
        const std::ptrdiff_t end = points - start > 4096 ? start + 4096 : points;
        for (std::ptrdiff_t j = start; j < end; ++j)
            held[j] = u[source_[j]];
    }
    merged_held_ = held;
    held_ = held;
}

void Propagation::lay_plan(ltisim::Layout &l)
{
    // A merge has at most 2N - 1 - first points.
    const long long points = g_.delayed() ? 2LL * g_.N - g_.first : g_.N;
    merged_held_ = l.take<double>(g_.delayed() ? points : 0);
    source_ = g_.delayed() && options_.held_sources ? l.take<int>(points) : nullptr;
    pick_ = l.take<int>(g_.delayed() ? g_.N - g_.first : 0);
    place(l, steps_, static_cast<int>(points - 1));
}

std::size_t Propagation::least_run_bytes() const
{
    Propagation copy = *this;
    int zero = 0;
    copy.steps_ = Steps{};
    copy.steps_.counts = &zero;
    copy.steps_.distinct = g_.N > 1 ? 1 : 0;
    return ltisim::measure([&](ltisim::Layout &l) { copy.lay_run(l); });
}

void Propagation::plan(void *block)
{
    ltisim::carve(block, [&](ltisim::Layout &l) { lay_plan(l); });
    const double *t = g_.t;
    const int N = g_.N;
    StepPlanner planner(steps_, h_, stop_, options_.adjust);
    // Intervals a rounding short of a whole number of steps: within 2^-46
    // (64 units in the last place of a double) of the largest time.
    if (options_.watch_rounding && N > 0)
        planner.watch_rounding(std::ldexp(std::fmax(std::fabs(t[0]), std::fabs(t[N - 1])), -46));
    if (!g_.delayed()) {
        planner.add_times(t, N);
        held_ = g_.u;
        picks_ = 0;
    } else {
        // Each merged point's held input, and the points that stand for
        // output samples: counted in locals, which the loop keeps in
        // registers.
        Merge merge(t, g_.u, g_.tau, N, g_.first);
        std::ptrdiff_t j = 0, picks = 0;
        int *const source = source_;
        planner.add_points([&](double &time) {
            Merge::Point point;
            if (!merge.next(point))
                return false;
            merged_held_[j] = point.held;
            if (source != nullptr)
                source[j] = point.source;
            pick_[picks] = static_cast<int>(j);
            picks += point.picked;
            ++j;
            time = point.time;
            return true;
        });
        picks_ = static_cast<int>(picks);
        held_ = merged_held_;
    }
    // A grid beyond the step limit is refused from what its intervals
    // recorded, without its counts ever being sorted.
    if (!options_.step_limit || within_step_limit()) {
        planner.finish();
        Propagation copy = *this;
        run_bytes_ = ltisim::measure([&](ltisim::Layout &l) { copy.lay_run(l); });
    }
}

void Propagation::lay_run(ltisim::Layout &l)
{
    const bool registers = k_.registers(p_.n);
    place(l, tables_, steps_, p_.n, registers);
    place(l, work_, p_.n, g_.delayed(), registers);
}

const Tables &Propagation::build_tables(void *block)
{
    ltisim::carve(block, [&](ltisim::Layout &l) { lay_run(l); });
    k_.build_tables(steps_, p_, tables_, stop_);
    return tables_;
}

void Propagation::run(void *block, const double *x0, double *X, double *U)
{
    if (g_.N <= 0)
        return;
    prepare(block);
    propagate(x0, X, U);
}

void Propagation::prepare(void *block, bool tables_built)
{
    if (tables_built)
        ltisim::carve(block, [&](ltisim::Layout &l) { lay_run(l); });
    else
        build_tables(block);
    ltisim::lag::prepare(work_, p_, held_, steps_.intervals, stop_);
}

void Propagation::propagate(const double *x0, double *X, double *U)
{
    const int n = p_.n, N = g_.N;
    if (N <= 0)
        return;
    if (!g_.delayed()) {
        k_.propagate(steps_, p_, tables_, held_, x0, Trajectory{X, nullptr, 0, U, held_}, work_,
                     stop_);
        return;
    }
    // Output sample first + i reports the state at its shifted time, merged
    // point pick[i], and the input held there; the samples before the first
    // delayed one have no state: zeros.
    const int first = g_.first;
    zeros(X, static_cast<long long>(first) * n, stop_);
    if (U != nullptr)
        zeros(U, first, stop_);
    k_.propagate(steps_, p_, tables_, held_, x0,
                 Trajectory{X + static_cast<std::ptrdiff_t>(first) * n, pick_, picks_,
                            U != nullptr ? U + first : nullptr, held_},
                 work_, stop_);
}

// ---- The recurrence ---------------------------------------------------------

RecurrenceRun::RecurrenceRun(const Recurrence &r, const ltisim::Interrupt &stop)
    : r_(r), stop_(stop), k_(kernels())
{}

void RecurrenceRun::lay(ltisim::Layout &l) { place(l, work_, r_.n, k_.registers(r_.n)); }

std::size_t RecurrenceRun::bytes() const
{
    RecurrenceRun copy = *this;
    return ltisim::measure([&](ltisim::Layout &l) { copy.lay(l); });
}

void RecurrenceRun::run(void *block, const double *u, int N, const double *x0, double *X)
{
    ltisim::carve(block, [&](ltisim::Layout &l) { lay(l); });
    const int n = r_.n;
    if (k_.registers(n)) {
        ltisim::pad_rows(work_.A1, r_.A1, n, n);
        ltisim::pad_rows(work_.B1, r_.B1, n, 1);
        ltisim::pad_rows(work_.A2, r_.A2, n, n);
        ltisim::pad_rows(work_.B2, r_.B2, n, 1);
    }
    // Column i is the state after the first stage of sample i; the second
    // stage, driven by the same sample, carries it on to the next.
    k_.recurrence(r_, u, N, x0, X, work_, stop_);
}

}  // namespace ltisim::lag
