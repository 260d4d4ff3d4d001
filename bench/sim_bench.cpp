// SPDX-License-Identifier: BSD-3-Clause
// Time per sample of the hot loops, for n = 1, 2, 4, 8, 16, 32, 64 states, on
// the system and grid of bench/system.h (one input, one output, 100 000
// samples), each on the instruction set a call runs on (LTISIM_SIMD picks
// another):
//   odesim/zoh, odesim/foh   the sweep's plan object (odesim/plan.h), its
//                            block taken outside the timing;
//   lagsim/steps             the propagation over the sample grid with a base
//                            step that divides it (whole steps, remainder 0);
//   lagsim/remainder         the same with a base step that leaves a
//                            remainder, so every interval ends in an Euler step;
//   lagsim/recurrence        the six-argument form's recurrence;
// the call around the loop: at n = 2, L = 1000 and 100 000, the C++ API's
// checked call beside its loop alone (call rows); and short calls (n = 2,
// L = 2) of the C++ API (ltisim/*.h) beside the plan object's run alone:
// api rows per call.
// and ensembles (ensemble rows): K = 256 trajectories of L = 2000 samples,
// each page with a plant of its own (A and B scaled by 1 + k/1024, and its
// exact pair Ad, Bd from ltisim::zohpair) and the input shared, through the C++ API's batch call into the caller's
// memory, on one thread and on every core (threads 0), beside a loop of the
// K two-dimensional calls (singles rows).
// Counter samples: output samples per call (trajectory-samples for the
// ensembles); bench/report.py divides the time by it (wall time for the
// ensembles, CPU time otherwise) and sets each loop beside its limit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "bench/system.h"
#include "common/call_host.h"
#include "common/simd/isa.h"
#include "host/standalone.h"
#include "lagsim/propagation.h"
#include "ltisim/lagsim.h"
#include "ltisim/lagsim_routines.h"
#include "ltisim/odesim.h"
#include "ltisim/odesim_routines.h"
#include "ltisim/zohpair.h"
#include "odesim/plan.h"

using namespace ltisim::standalone;

namespace {

constexpr int samples = 100000;
constexpr double whole_step = bench::sample_step / 16.0;    // divides every interval
constexpr double partial_step = bench::sample_step / 16.5;  // leaves dt / 33
constexpr double delay = 0.3;                               // no multiple of dt
const ltisim::Interrupt never;

void per_sample(benchmark::State &state, int outputs)
{
    state.counters["samples"] = outputs;
    state.SetLabel(ltisim::simd::name(ltisim::simd::choose()));
}

// ---- odesim -----------------------------------------------------------------

void odesim_loop(benchmark::State &state, int method)
{
    const int n = static_cast<int>(state.range(0));
    const bench::System s = bench::make_system(n, 1, 1, samples);
    ltisim::ode::Sweep sweep(
        ltisim::ode::System{s.A.data(), s.B.data(), s.C.data(), s.D.data(), n, 1, 1},
        ltisim::ode::Samples{s.u.data(), s.t.data(), samples}, method, never);
    std::vector<unsigned char> block(sweep.bytes());
    std::vector<double> y(samples);
    for (auto _ : state) {
        sweep.run(block.data(), s.x0.data(), y.data(), nullptr);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, samples);
}
void BM_odesim_zoh(benchmark::State &state) { odesim_loop(state, 0); }
void BM_odesim_foh(benchmark::State &state) { odesim_loop(state, 1); }

// ---- lagsim -----------------------------------------------------------------

// The discrete pair of one base step, from lagsim's own discretisation.
void discrete_pair(const bench::System &s, double h, std::vector<double> &Ad,
                   std::vector<double> &Bd)
{
    Ad.assign(static_cast<std::size_t>(s.n) * s.n, 0.0);
    Bd.assign(s.n, 0.0);
    ltisim::standalone::Scope scope;
    ltisim::lag::c2d_det(Ad.data(), Bd.data(), s.A.data(), s.B.data(), &h, s.n, 1);
}

// The propagation alone: planned and tables built outside the timing.
void lagsim_loop(benchmark::State &state, double h)
{
    const int n = static_cast<int>(state.range(0));
    const bench::System s = bench::make_system(n, 1, 1, samples);
    std::vector<double> Ad, Bd;
    discrete_pair(s, h, Ad, Bd);
    ltisim::lag::Propagation sim(
        ltisim::lag::Plant{s.A.data(), s.B.data(), Ad.data(), Bd.data(), n},
        ltisim::lag::Grid{s.t.data(), s.u.data(), samples}, h, never);
    std::vector<unsigned char> plan(sim.plan_bytes());
    sim.plan(plan.data());
    std::vector<unsigned char> run(sim.run_bytes());
    sim.prepare(run.data());
    std::vector<double> X(static_cast<std::size_t>(n) * samples);
    for (auto _ : state) {
        sim.propagate(s.x0.data(), X.data(), nullptr);
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, samples);
}
void BM_lagsim_steps(benchmark::State &state) { lagsim_loop(state, whole_step); }
void BM_lagsim_remainder(benchmark::State &state) { lagsim_loop(state, partial_step); }

void BM_lagsim_recurrence(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const bench::System s = bench::make_system(n, 1, 1, samples);
    std::vector<double> Ad, Bd;
    discrete_pair(s, whole_step, Ad, Bd);
    ltisim::lag::RecurrenceRun run(
        ltisim::lag::Recurrence{Ad.data(), Bd.data(), Ad.data(), Bd.data(), n}, never);
    std::vector<unsigned char> block(run.bytes());
    std::vector<double> X(static_cast<std::size_t>(n) * samples);
    for (auto _ : state) {
        run.run(block.data(), s.u.data(), samples, s.x0.data(), X.data());
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, samples);
}

// ---- The call around the loop -------------------------------------------------
// n = 2 at L = 1000 and 100 000 samples: the checked call of the C++ API into
// the caller's memory (what a plug-in does but for the host's arrays), beside
// its loop alone on a plan made and prepared outside the timing. The
// difference is the call's own work outside its loop: checks, plan, tables,
// preparation and outputs. lagsim asks for X and U, with tau = 0 and with a
// delay (its loop then runs the merged grid); odesim for y, zoh and foh.

constexpr int call_states = 2;

void lagsim_around(benchmark::State &state, bool api)
{
    const int L = static_cast<int>(state.range(0));
    const double tau = state.range(1) != 0 ? delay : 0.0;
    const bench::System s = bench::make_system(call_states, 1, 1, L);
    std::vector<double> Ad, Bd;
    discrete_pair(s, whole_step, Ad, Bd);
    std::vector<double> X(static_cast<std::size_t>(call_states) * L), U(L);
    if (api) {
        const ltisim::MatrixView A(s.A.data(), call_states, call_states),
            Adv(Ad.data(), call_states, call_states);
        for (auto _ : state) {
            ltisim::lagsim(X, U, A, s.B, Adv, Bd, whole_step, s.u, s.t, tau, s.x0);
            benchmark::DoNotOptimize(X.data());
            benchmark::ClobberMemory();
        }
    } else {
        const int first = tau != 0.0 ? ltisim::lag::first_delayed(s.t.data(), L, tau, never) : 0;
        ltisim::lag::Propagation sim(
            ltisim::lag::Plant{s.A.data(), s.B.data(), Ad.data(), Bd.data(), call_states},
            ltisim::lag::Grid{s.t.data(), s.u.data(), L, tau, first}, whole_step, never);
        std::vector<unsigned char> plan(sim.plan_bytes());
        sim.plan(plan.data());
        std::vector<unsigned char> run(sim.run_bytes());
        sim.prepare(run.data());
        for (auto _ : state) {
            sim.propagate(s.x0.data(), X.data(), nullptr);
            benchmark::DoNotOptimize(X.data());
            benchmark::ClobberMemory();
        }
    }
    per_sample(state, L);
}
void BM_lagsim_call(benchmark::State &state) { lagsim_around(state, true); }
void BM_lagsim_call_loop(benchmark::State &state) { lagsim_around(state, false); }

void odesim_around(benchmark::State &state, bool api)
{
    const int L = static_cast<int>(state.range(0));
    const int method = static_cast<int>(state.range(1));
    const bench::System s = bench::make_system(call_states, 1, 1, L);
    std::vector<double> y(L);
    if (api) {
        const ltisim::MatrixView A(s.A.data(), call_states, call_states),
            B(s.B.data(), call_states, 1), C(s.C.data(), 1, call_states), D(s.D.data(), 1, 1),
            u(s.u.data(), L, 1);
        const ltisim::Hold hold = method != 0 ? ltisim::Hold::foh : ltisim::Hold::zoh;
        for (auto _ : state) {
            ltisim::odesim(y, {}, A, B, C, D, u, s.t, s.x0, hold);
            benchmark::DoNotOptimize(y.data());
            benchmark::ClobberMemory();
        }
    } else {
        ltisim::ode::Sweep sweep(
            ltisim::ode::System{s.A.data(), s.B.data(), s.C.data(), s.D.data(), call_states, 1, 1},
            ltisim::ode::Samples{s.u.data(), s.t.data(), L}, method, never);
        std::vector<unsigned char> block(sweep.bytes());
        for (auto _ : state) {
            sweep.run(block.data(), s.x0.data(), y.data(), nullptr);
            benchmark::DoNotOptimize(y.data());
            benchmark::ClobberMemory();
        }
    }
    per_sample(state, L);
}
void BM_odesim_call(benchmark::State &state) { odesim_around(state, true); }
void BM_odesim_call_loop(benchmark::State &state) { odesim_around(state, false); }

void call_cases(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"L", "kind"});
    for (const int L : {1000, 100000})
        for (const int kind : {0, 1})
            b->Args({L, kind});
    b->MinTime(0.05)->Unit(benchmark::kMicrosecond);
}

// ---- Short calls of the C++ API ----------------------------------------------
// n = 2, L = 2: what a call costs beyond its loop, the loop being the plan
// object's run on a block taken once.

constexpr int short_samples = 2;

void BM_odesim_api_short(benchmark::State &state)
{
    const bench::System s = bench::make_system(2, 1, 1, short_samples);
    const ltisim::MatrixView A(s.A.data(), 2, 2), B(s.B.data(), 2, 1), C(s.C.data(), 1, 2),
        D(s.D.data(), 1, 1), u(s.u.data(), short_samples, 1);
    std::vector<double> y(short_samples);
    for (auto _ : state) {
        ltisim::odesim(y, {}, A, B, C, D, u, s.t, s.x0);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, 1);
}

void BM_odesim_run_short(benchmark::State &state)
{
    const bench::System s = bench::make_system(2, 1, 1, short_samples);
    ltisim::ode::Sweep sweep(
        ltisim::ode::System{s.A.data(), s.B.data(), s.C.data(), s.D.data(), 2, 1, 1},
        ltisim::ode::Samples{s.u.data(), s.t.data(), short_samples}, 0, never);
    std::vector<unsigned char> block(sweep.bytes());
    std::vector<double> y(short_samples);
    for (auto _ : state) {
        sweep.run(block.data(), s.x0.data(), y.data(), nullptr);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, 1);
}

void BM_lagsim_api_short(benchmark::State &state)
{
    const bench::System s = bench::make_system(2, 1, 1, short_samples);
    std::vector<double> Ad, Bd;
    discrete_pair(s, whole_step, Ad, Bd);
    const ltisim::MatrixView A(s.A.data(), 2, 2), Adv(Ad.data(), 2, 2);
    std::vector<double> X(2 * short_samples);
    for (auto _ : state) {
        ltisim::lagsim(X, {}, A, s.B, Adv, Bd, whole_step, s.u, s.t, 0.0, s.x0);
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, 1);
}

void BM_lagsim_run_short(benchmark::State &state)
{
    const bench::System s = bench::make_system(2, 1, 1, short_samples);
    std::vector<double> Ad, Bd;
    discrete_pair(s, whole_step, Ad, Bd);
    ltisim::lag::Propagation sim(
        ltisim::lag::Plant{s.A.data(), s.B.data(), Ad.data(), Bd.data(), 2},
        ltisim::lag::Grid{s.t.data(), s.u.data(), short_samples}, whole_step, never);
    std::vector<unsigned char> plan(sim.plan_bytes()), run;
    std::vector<double> X(2 * short_samples);
    for (auto _ : state) {
        sim.plan(plan.data());
        run.resize(sim.run_bytes());
        sim.run(run.data(), s.x0.data(), X.data(), nullptr);
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, 1);
}

// ---- Ensembles ---------------------------------------------------------------

constexpr int ensemble_pages = 256, ensemble_samples = 2000;

// K copies of v (rows x cols), page k scaled by 1 + k / 1024.
std::vector<double> scaled_pages(const std::vector<double> &v)
{
    std::vector<double> pages;
    for (int k = 0; k < ensemble_pages; ++k)
        for (double e : v)
            pages.push_back(e * (1.0 + k / 1024.0));
    return pages;
}

// The pages of the ensemble rows: the system of n states, its A and B
// scaled page by page, and each page's own exact pair Ad, Bd for lagsim's
// base step. (Scaled copies of one pair would be no pair of any plant, and
// most of the pages would grow to inf and NaN.)
struct Ensemble {
    int n;
    bench::System s;
    std::vector<double> A, B, Ad, Bd;
    explicit Ensemble(benchmark::State &state)
        : n(static_cast<int>(state.range(0))),
          s(bench::make_system(n, 1, 1, ensemble_samples)), A(scaled_pages(s.A)),
          B(scaled_pages(s.B))
    {
        for (int k = 0; k < ensemble_pages; ++k) {
            const ltisim::ZohPair pair =
                ltisim::zohpair(page(A, k, n, n), page(B, k, n, 1), whole_step);
            Ad.insert(Ad.end(), pair.Ad.data(),
                      pair.Ad.data() + static_cast<std::ptrdiff_t>(n) * n);
            Bd.insert(Bd.end(), pair.Bd.data(), pair.Bd.data() + n);
        }
    }
    ltisim::MatrixView page(const std::vector<double> &v, int k, int rows, int cols) const
    {
        return {v.data() + static_cast<std::ptrdiff_t>(k) * rows * cols,
                static_cast<std::size_t>(rows), static_cast<std::size_t>(cols)};
    }
};

constexpr int K = ensemble_pages, L = ensemble_samples;

void BM_odesim_ensemble(benchmark::State &state)
{
    const Ensemble e(state);
    const int n = e.n;
    ltisim::Options options;
    options.threads = static_cast<int>(state.range(1));
    std::vector<double> y(static_cast<std::size_t>(L) * K);
    for (auto _ : state) {
        ltisim::odesim_pages(y, {}, ltisim::PagesView(e.A.data(), n, n, K),
                             ltisim::PagesView(e.B.data(), n, 1, K),
                             ltisim::MatrixView(e.s.C.data(), 1, n),
                             ltisim::MatrixView(e.s.D.data(), 1, 1), e.s.u, e.s.t, e.s.x0,
                             ltisim::Hold::zoh, options);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, L * K);
}

void BM_lagsim_ensemble(benchmark::State &state)
{
    const Ensemble e(state);
    const int n = e.n;
    ltisim::Options options;
    options.threads = static_cast<int>(state.range(1));
    std::vector<double> X(static_cast<std::size_t>(n) * L * K);
    for (auto _ : state) {
        ltisim::lagsim_pages(X, {}, ltisim::PagesView(e.A.data(), n, n, K),
                             ltisim::PagesView(e.B.data(), n, 1, K),
                             ltisim::PagesView(e.Ad.data(), n, n, K),
                             ltisim::PagesView(e.Bd.data(), n, 1, K), whole_step, e.s.u, e.s.t,
                             ltisim::PagesView::shared(0.0), e.s.x0, options);
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    // Every page stays finite: a page that overflowed would take another path.
    for (const double v : X)
        if (!std::isfinite(v)) {
            state.SkipWithError("a page of the ensemble overflowed to inf or NaN");
            break;
        }
    per_sample(state, L * K);
}

// The same pages as a loop of K two-dimensional calls of the C++ API: what
// an ensemble replaces.
void BM_odesim_singles(benchmark::State &state)
{
    const Ensemble e(state);
    const int n = e.n;
    std::vector<double> y(static_cast<std::size_t>(L) * K);
    for (auto _ : state) {
        for (int k = 0; k < K; ++k)
            ltisim::odesim(std::span<double>(y.data() + static_cast<std::size_t>(k) * L, L), {},
                           e.page(e.A, k, n, n), e.page(e.B, k, n, 1),
                           ltisim::MatrixView(e.s.C.data(), 1, n),
                           ltisim::MatrixView(e.s.D.data(), 1, 1), e.s.u, e.s.t, e.s.x0);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, L * K);
}

void BM_lagsim_singles(benchmark::State &state)
{
    const Ensemble e(state);
    const int n = e.n;
    const std::size_t each = static_cast<std::size_t>(n) * L;
    std::vector<double> X(each * K);
    for (auto _ : state) {
        for (int k = 0; k < K; ++k)
            ltisim::lagsim(std::span<double>(X.data() + k * each, each), {}, e.page(e.A, k, n, n),
                           e.page(e.B, k, n, 1), e.page(e.Ad, k, n, n), e.page(e.Bd, k, n, 1),
                           whole_step, e.s.u, e.s.t, 0.0, e.s.x0);
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    per_sample(state, L * K);
}

void singles(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"n"});
    for (const int n : {1, 2, 4, 8, 16, 32})
        b->Arg(n);
    b->MinTime(0.1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void ensembles(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"n", "threads"});
    for (const int threads : {1, 0})
        for (const int n : {1, 2, 4, 8, 16, 32})
            b->Args({n, threads});
    b->MinTime(0.1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void states(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"n"});
    for (const int n : {1, 2, 4, 8, 16, 32, 64})
        b->Arg(n);
    b->MinTime(0.05)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_odesim_zoh)->Apply(states);
BENCHMARK(BM_odesim_foh)->Apply(states);
BENCHMARK(BM_lagsim_steps)->Apply(states);
BENCHMARK(BM_lagsim_remainder)->Apply(states);
BENCHMARK(BM_lagsim_recurrence)->Apply(states);
BENCHMARK(BM_lagsim_call)->Apply(call_cases);
BENCHMARK(BM_lagsim_call_loop)->Apply(call_cases);
BENCHMARK(BM_odesim_call)->Apply(call_cases);
BENCHMARK(BM_odesim_call_loop)->Apply(call_cases);
BENCHMARK(BM_odesim_ensemble)->Apply(ensembles);
BENCHMARK(BM_lagsim_ensemble)->Apply(ensembles);
BENCHMARK(BM_odesim_singles)->Apply(singles);
BENCHMARK(BM_lagsim_singles)->Apply(singles);
BENCHMARK(BM_odesim_api_short)->MinTime(0.05);
BENCHMARK(BM_odesim_run_short)->MinTime(0.05);
BENCHMARK(BM_lagsim_api_short)->MinTime(0.05);
BENCHMARK(BM_lagsim_run_short)->MinTime(0.05);

BENCHMARK_MAIN();
