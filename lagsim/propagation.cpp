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
    if (held == nullptr)  // the tables alone
        return;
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
    // Remainders lagstep's base step never leaves: above 1e-6 h.
    if (options_.watch_remainders)
        planner.watch_remainders(remainder_bound * h_);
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

// ---- Pages in lanes ---------------------------------------------------------

LanePages::LanePages(const Propagation &plan, int lanes) : plan_(plan), lanes_(lanes) {}

void LanePages::lay(ltisim::Layout &l, void *&single, LaneRun &r, double *&F, double *&G,
                    double *&A, double *&B, double *&x0, double *&skip_y, double *&skip_B, const double **&u,
                    double **&X, double **&U) const
{
    const long long n = plan_.plant().n, W = lanes_, distinct = plan_.steps().distinct;
    single = l.take<unsigned char>(static_cast<long long>(plan_.run_bytes()));
    F = l.take<double>(distinct * n * n * W);
    G = l.take<double>(distinct * n * W);
    A = l.take<double>(n * n * W);
    B = l.take<double>(n * W);
    x0 = l.take<double>(n * W);
    skip_y = l.take<double>(W);
    skip_B = l.take<double>(W);
    u = l.take<const double *>(W);
    X = l.take<double *>(W);
    U = l.take<double *>(W);
    r.lanes = lanes_;
}

std::size_t LanePages::bytes() const
{
    void *single;
    LaneRun r;
    double *F, *G, *A, *B, *x0, *skip_y, *skip_B, **X, **U;
    const double **u;
    return ltisim::measure(
        [&](ltisim::Layout &l) { lay(l, single, r, F, G, A, B, x0, skip_y, skip_B, u, X, U); });
}

void LanePages::run(void *block, const Page *pages, bool shared_plant, bool shared_u,
                    bool tables_built, const ltisim::Interrupt &stop) const
{
    void *single;
    LaneRun r;
    double *F, *G, *A, *B, *x0, *skip_y, *skip_B, **X, **U;
    const double **u;
    ltisim::carve(block,
                  [&](ltisim::Layout &l) { lay(l, single, r, F, G, A, B, x0, skip_y, skip_B, u, X, U); });
    const int W = lanes_, n = plan_.plant().n, N = plan_.grid().N;
    const Steps &s = plan_.steps();
    const std::ptrdiff_t nn = static_cast<std::ptrdiff_t>(n) * n;
    // Element e of each lane's array (count elements) to e * W + lane.
    const auto interleave = [&](double *to, std::ptrdiff_t count, auto &&from) {
        for (int lane = 0; lane < W; ++lane) {
            const double *v = from(lane);
            for (std::ptrdiff_t e = 0; e < count; ++e)
                to[e * W + lane] = v[e];
        }
    };
    // The tables: each lane's own, or one plant's in every lane.
    if (!(shared_plant && tables_built)) {
        ltisim::Pace<> pace(stop);
        for (int lane = 0; lane < (shared_plant ? 1 : W); ++lane) {
            Propagation page(plan_, pages[lane].plant, nullptr, stop, nullptr);
            const Tables &t = page.build_tables(single);
            for (int slot = 0; slot < s.distinct; ++slot) {
                pace.charge(nn * W + 32);
                const double *Fs = t.entryF(slot, n), *Gs = t.entryG(slot);
                for (int to = shared_plant ? 0 : lane; to < (shared_plant ? W : lane + 1); ++to) {
                    for (int c = 0; c < n; ++c)
                        for (int row = 0; row < n; ++row)
                            F[((slot * nn) + row + c * static_cast<std::ptrdiff_t>(n)) * W + to] =
                                Fs[c * t.stride + row];
                    for (int row = 0; row < n; ++row)
                        G[(static_cast<std::ptrdiff_t>(slot) * n + row) * W + to] = Gs[row];
                }
            }
        }
    }
    interleave(A, nn, [&](int lane) { return pages[lane].plant.A; });
    interleave(B, n, [&](int lane) { return pages[lane].plant.B; });
    interleave(x0, n, [&](int lane) { return pages[lane].x0; });
    // Each lane's bound for leaving out an Euler step.
    bool may_skip = true;
    for (int lane = 0; lane < W; ++lane) {
        const SkipBound b = lane > 0 && shared_plant ? SkipBound{skip_y[0], skip_B[0]}
                                                     : skip_bound(pages[lane].plant);
        skip_y[lane] = b.y;
        skip_B[lane] = b.B;
        may_skip = may_skip && b.y >= 0.0;
    }
    // Outputs: with a delay, the samples before the first delayed one are
    // zeros, and the plan's points from there on. Inputs: each page's own,
    // point j holding sample sources()[j]; pages that share their inputs
    // hold the plan's own held inputs.
    const bool delayed = plan_.grid().delayed();
    const int first = delayed ? plan_.grid().first : 0;
    const int *source = delayed ? plan_.sources() : nullptr;
    for (int lane = 0; lane < W; ++lane) {
        const Page &p = pages[lane];
        for (std::ptrdiff_t e = 0; e < static_cast<std::ptrdiff_t>(first) * n; ++e)
            p.X[e] = 0.0;
        if (p.U != nullptr)
            for (int e = 0; e < first; ++e)
                p.U[e] = 0.0;
        u[lane] = delayed && source == nullptr ? plan_.held() : p.u;
        X[lane] = p.X + static_cast<std::ptrdiff_t>(first) * n;
        U[lane] = p.U != nullptr ? p.U + first : nullptr;
    }
    r.F = F;
    r.G = G;
    r.A = A;
    r.B = B;
    r.x0 = x0;
    r.skip_y = may_skip ? skip_y : nullptr;
    r.skip_B = skip_B;
    r.u = u;
    r.shared_u = shared_u;
    r.source = source;
    r.pick = delayed ? plan_.pick() : nullptr;
    r.picks = plan_.picks();
    r.X = X;
    r.U = pages[0].U != nullptr ? U : nullptr;
    if (N > 0)
        plan_.kernel_table().propagate_lanes(s, n, r, stop);
}

// ---- The recurrence ---------------------------------------------------------

RecurrenceRun::RecurrenceRun(const Recurrence &r, const ltisim::Interrupt &stop, const Kernels &k)
    : r_(r), stop_(stop), k_(k)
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
