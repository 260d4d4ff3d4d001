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
// both entry points called the way a host calls them (checks, plan,
// outputs, scratch), at n = 2, 8, 32: entry rows per output sample; and
// short calls (n = 2, L = 2) of the C++ API (ltisim/*.h) beside the plan
// object's run alone: api rows per call.
// Counter samples: output samples per call; bench/report.py divides the CPU
// time by it and sets each loop beside its limit.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/system.h"
#include "common/call_host.h"
#include "common/simd/isa.h"
#include "host/standalone.h"
#include "lagsim/entry.h"
#include "lagsim/propagation.h"
#include "ltisim/lagsim.h"
#include "ltisim/lagsim_routines.h"
#include "ltisim/odesim.h"
#include "ltisim/odesim_routines.h"
#include "odesim/entry.h"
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

void BM_odesim_entry(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const bench::System s = bench::make_system(n, 1, 1, samples);
    const std::vector<ltisim::standalone::Array> args{
        ltisim::standalone::matrix(n, n, s.A),       ltisim::standalone::matrix(n, 1, s.B),
        ltisim::standalone::matrix(1, n, s.C),       ltisim::standalone::matrix(1, 1, s.D),
        ltisim::standalone::matrix(samples, 1, s.u), ltisim::standalone::matrix(samples, 1, s.t),
        ltisim::standalone::matrix(1, n, s.x0)};
    for (auto _ : state) {
        ltisim::standalone::CallResult r =
            ltisim::standalone::call(ltisim::ode::mexFunction, 1, args);
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    per_sample(state, samples);
}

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

void lagsim_entry(benchmark::State &state, double tau)
{
    const int n = static_cast<int>(state.range(0));
    const bench::System s = bench::make_system(n, 1, 1, samples);
    std::vector<double> Ad, Bd;
    discrete_pair(s, whole_step, Ad, Bd);
    const std::vector<ltisim::standalone::Array> args{
        ltisim::standalone::matrix(n, n, s.A),       ltisim::standalone::matrix(n, 1, s.B),
        ltisim::standalone::matrix(n, n, Ad),        ltisim::standalone::matrix(n, 1, Bd),
        ltisim::standalone::scalar(whole_step),      ltisim::standalone::matrix(samples, 1, s.u),
        ltisim::standalone::matrix(samples, 1, s.t), ltisim::standalone::scalar(tau),
        ltisim::standalone::matrix(n, 1, s.x0)};
    for (auto _ : state) {
        ltisim::standalone::CallResult r =
            ltisim::standalone::call(ltisim::lag::mexFunction, 2, args);
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    per_sample(state, samples);
}
void BM_lagsim_entry(benchmark::State &state) { lagsim_entry(state, 0.0); }
void BM_lagsim_entry_delay(benchmark::State &state) { lagsim_entry(state, delay); }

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

void states(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"n"});
    for (const int n : {1, 2, 4, 8, 16, 32, 64})
        b->Arg(n);
    b->MinTime(0.05)->Unit(benchmark::kMillisecond);
}

void entry_states(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"n"});
    for (const int n : {2, 8, 32})
        b->Arg(n);
    b->MinTime(0.05)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_odesim_zoh)->Apply(states);
BENCHMARK(BM_odesim_foh)->Apply(states);
BENCHMARK(BM_lagsim_steps)->Apply(states);
BENCHMARK(BM_lagsim_remainder)->Apply(states);
BENCHMARK(BM_lagsim_recurrence)->Apply(states);
BENCHMARK(BM_odesim_entry)->Apply(entry_states);
BENCHMARK(BM_lagsim_entry)->Apply(entry_states);
BENCHMARK(BM_lagsim_entry_delay)->Apply(entry_states);
BENCHMARK(BM_odesim_api_short)->MinTime(0.05);
BENCHMARK(BM_odesim_run_short)->MinTime(0.05);
BENCHMARK(BM_lagsim_api_short)->MinTime(0.05);
BENCHMARK(BM_lagsim_run_short)->MinTime(0.05);

BENCHMARK_MAIN();
