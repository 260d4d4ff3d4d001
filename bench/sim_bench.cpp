// SPDX-License-Identifier: BSD-3-Clause
// Time per sample of the hot loops, for n = 1, 2, 4, 8, 16, 32, 64 states, on
// the system and grid of bench/system.h (one input, one output, 100 000
// samples), each on the instruction set a call runs on (LTISIM_SIMD picks
// another):
//   odesim/zoh, odesim/foh   the entry point's sweep (odesim/fast.h);
//   lagsim/steps             the propagation over the sample grid with a base
//                            step that divides it (whole steps, remainder 0);
//   lagsim/remainder         the same with a base step that leaves a
//                            remainder, so every interval ends in an Euler step;
//   lagsim/recurrence        the six-argument form's recurrence;
// and both entry points called the way a host calls them (checks, plan,
// outputs, scratch), at n = 2, 8, 32: entry rows per output sample.
// Counter samples: output samples per call; bench/report.py divides the CPU
// time by it and sets each loop beside its limit.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/system.h"
#include "common/layout.h"
#include "common/simd/isa.h"
#include "host/standalone.h"
#include "lagsim/lagsim.h"
#include "lagsim/plan.h"
#include "odesim/fast.h"

namespace {

constexpr int samples = 100000;
constexpr double whole_step = bench::sample_step / 16.0;    // divides every interval
constexpr double partial_step = bench::sample_step / 16.5;  // leaves dt / 33
constexpr double delay = 0.3;                               // no multiple of dt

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
    odesim::FastWork w;
    const auto lay = [&](ltisim::Layout &l) { odesim::place(l, w, n, 1, 1); };
    std::vector<unsigned char> block(ltisim::measure(lay));
    ltisim::carve(block.data(), lay);
    std::vector<double> y(samples);
    const ltisim::simd::Isa isa = ltisim::simd::choose();
    for (auto _ : state) {
        odesim::fast_sweep(odesim::System{s.A.data(), s.B.data(), s.C.data(), s.D.data(), n, 1, 1},
                           odesim::Samples{s.u.data(), s.t.data(), samples}, s.x0.data(), method,
                           y.data(), w, isa);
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
    const std::vector<simhost::Array> args{
        simhost::matrix(n, n, s.A),       simhost::matrix(n, 1, s.B),
        simhost::matrix(1, n, s.C),       simhost::matrix(1, 1, s.D),
        simhost::matrix(samples, 1, s.u), simhost::matrix(samples, 1, s.t),
        simhost::matrix(1, n, s.x0)};
    for (auto _ : state) {
        simhost::CallResult r = simhost::call(odesim::mexFunction, 1, args);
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
    simhost::Scope scope;
    lagsim::c2d_det(Ad.data(), Bd.data(), s.A.data(), s.B.data(), &h, s.n, 1);
}

// The propagation alone: planned and tables built outside the timing.
void lagsim_loop(benchmark::State &state, double h)
{
    const int n = static_cast<int>(state.range(0));
    const bench::System s = bench::make_system(n, 1, 1, samples);
    std::vector<double> Ad, Bd;
    discrete_pair(s, h, Ad, Bd);
    lagsim::Steps steps;
    lagsim::Tables tables;
    lagsim::PropagationWork work;
    const auto lay_plan = [&](ltisim::Layout &l) { lagsim::place(l, steps, samples - 1); };
    std::vector<unsigned char> plan(ltisim::measure(lay_plan));
    ltisim::carve(plan.data(), lay_plan);
    lagsim::plan_grid(steps, s.t.data(), samples, h);
    const auto lay_run = [&](ltisim::Layout &l) {
        lagsim::place(l, tables, steps, n);
        lagsim::place(l, work, n, false);
    };
    std::vector<unsigned char> run(ltisim::measure(lay_run));
    ltisim::carve(run.data(), lay_run);
    const lagsim::Plant plant{s.A.data(), s.B.data(), Ad.data(), Bd.data(), n};
    const ltisim::simd::Isa isa = ltisim::simd::choose();
    lagsim::build_tables(steps, plant, tables, isa);
    lagsim::prepare(work, plant, s.u.data(), steps.intervals);
    std::vector<double> X(static_cast<std::size_t>(n) * samples);
    for (auto _ : state) {
        lagsim::propagate(steps, plant, tables, s.u.data(), s.x0.data(),
                          lagsim::Trajectory{X.data()}, work, isa);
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
    lagsim::RecurrenceWork work;
    const auto lay = [&](ltisim::Layout &l) { lagsim::place(l, work, n); };
    std::vector<unsigned char> block(ltisim::measure(lay));
    ltisim::carve(block.data(), lay);
    std::vector<double> X(static_cast<std::size_t>(n) * samples);
    const ltisim::simd::Isa isa = ltisim::simd::choose();
    for (auto _ : state) {
        lagsim::recurrence(lagsim::Recurrence{Ad.data(), Bd.data(), Ad.data(), Bd.data(), n},
                           s.u.data(), samples, s.x0.data(), X.data(), work, isa);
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
    const std::vector<simhost::Array> args{
        simhost::matrix(n, n, s.A),        simhost::matrix(n, 1, s.B),
        simhost::matrix(n, n, Ad),         simhost::matrix(n, 1, Bd),
        simhost::scalar(whole_step),       simhost::matrix(samples, 1, s.u),
        simhost::matrix(samples, 1, s.t),  simhost::scalar(tau),
        simhost::matrix(n, 1, s.x0)};
    for (auto _ : state) {
        simhost::CallResult r = simhost::call(lagsim::mexFunction, 2, args);
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    per_sample(state, samples);
}
void BM_lagsim_entry(benchmark::State &state) { lagsim_entry(state, 0.0); }
void BM_lagsim_entry_delay(benchmark::State &state) { lagsim_entry(state, delay); }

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

BENCHMARK_MAIN();
