// Time per sample of the two simulators' hot loops, on the system and grid of
// bench/system.h: odesim's RK4 sweep and lagsim's stepped propagation called
// directly, and both entry points called the way a host calls them
// (simhost::call: argument checks, output arrays, scratch from mxCalloc).
//
// Counters (rates over CPU time, which on an idle machine is the wall time of
// these single-threaded loops and elsewhere leaves out time spent preempted):
//   samples/s     output samples produced per second;
//   flop/s        double operations per second: the multiplies, adds,
//                 subtracts and divides that one call performs by
//                 construction (counted below from the algorithm, not
//                 measured), times calls per second;
//   flop/sample   that count divided by the number of output samples.
// The entry points are charged the same operations as the loops they run:
// their checks and copies count for nothing, so the gap between a core row
// and an entry row is what the call around the loop costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/system.h"
#include "host/standalone.h"
#include "lagsim/lagsim.h"
#include "odesim/odesim.h"

namespace {

constexpr int samples = 100000;
// lagsim's base step: 16 whole steps per sampling interval and no remainder,
// so that with no delay the result is the exact zero-order-hold solution.
constexpr double base_step = bench::sample_step / 16.0;
// A delay that is no multiple of the sampling interval: the merged grid then
// holds a shifted time between every two sample times.
constexpr double delay = 0.3;

// Operations of one odesim interval with n states, m inputs, p outputs.
// A product P <- M.v of an r x c matrix is r*c multiplies and r*c adds (each
// running sum starts at +0.0 and adds every term, the first one included);
// an element-wise sum, scaling or division of a k-vector is k operations.
//   dt = t[i+1] - t[i]                                   1
//   foh only: umid = (u0 + u1) / 2                       2m
//   products: A.xi, A.k1, A.k2, A.k3                     4 * 2n^2
//             B.u0, B.umid, B.umid, B.u1                 4 * 2nm
//             C.xi, D.u0                                 2pn + 2pm
//   stage 1: + Ax, * dt                                  2n
//   stages 2 and 3: / 2, + Ax, + Bu, * dt                2 * 4n
//   stage 4: + Ax, + Bu, * dt                            3n
//   combination: 2 k2, 2 k3, three sums, / 6             6n
//   new state xi + ksum                                  n
//   output row Du + Cx                                   p
// The last sample adds its output row alone: 2pn + 2pm + p.
double odesim_flops(int n, int m, int p, int L, bool foh)
{
    const double interval = 8.0 * n * n + 8.0 * n * m + 2.0 * p * n + 2.0 * p * m + 20.0 * n + p +
                            1.0 + (foh ? 2.0 * m : 0.0);
    const double last = 2.0 * p * n + 2.0 * p * m + p;
    return L >= 1 ? (L - 1) * interval + last : 0.0;
}

// Operations of one lagsim rk4 call over `points` grid points, n states and
// largest whole-step count kmax, counted as for odesim:
//   interval analysis: dt, dt / h, steps * h, dt - that  4 per interval
//   tables: kmax - 1 products F_k . Ad (2n^3) and
//           Ad . G_k + Bd (2n^2 + n); G_0 * 0.0 (n)
//   per interval: F_k.x, A.s                             2 * 2n^2
//                 G_k u, B u, e * rem                    3n
//                 three sums                             3n
double lagsim_flops(int n, int points, int kmax)
{
    if (points < 1)
        return 0.0;
    const double interval = 4.0 * n * n + 6.0 * n + 4.0;
    const double tables =
        (kmax > 1 ? (kmax - 1) * (2.0 * n * n * n + 2.0 * n * n + n) : 0.0) + n;
    return (points - 1) * interval + tables;
}

int lagsim_kmax(const std::vector<double> &t)
{
    int kmax = 0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const int k = static_cast<int>((t[i + 1] - t[i]) / base_step);
        kmax = k > kmax ? k : kmax;
    }
    return kmax;
}

// The discrete pair of one base step, from lagsim's own RK4 discretisation:
// good to about 1e-14 at this step, plenty for a timing run.
void discrete_pair(const bench::System &s, std::vector<double> &Ad, std::vector<double> &Bd)
{
    Ad.assign(static_cast<std::size_t>(s.n) * s.n, 0.0);
    Bd.assign(s.n, 0.0);
    const double h = base_step;
    simhost::Scope scope;
    lagsim::c2d_det(Ad.data(), Bd.data(), s.A.data(), s.B.data(), &h, s.n, 1);
}

void report(benchmark::State &state, double flops_per_call, int outputs)
{
    const auto calls = static_cast<double>(state.iterations());
    state.counters["samples/s"] = benchmark::Counter(calls * outputs, benchmark::Counter::kIsRate);
    state.counters["flop/s"] = benchmark::Counter(calls * flops_per_call,
                                                  benchmark::Counter::kIsRate);
    state.counters["flop/sample"] = flops_per_call / outputs;
    state.counters["samples"] = outputs;
}

// ---- odesim -----------------------------------------------------------------

// rksweep with the working vectors allocated once, outside the timing.
void odesim_sweep(benchmark::State &state, int method)
{
    const int n = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1)),
              p = static_cast<int>(state.range(2));
    const bench::System s = bench::make_system(n, m, p, samples);
    std::vector<double> y(static_cast<std::size_t>(samples) * p);
    std::vector<double> work(odesim::work_doubles(n, m, p));
    const odesim::rkwork w = odesim::carve_work(work.data(), n, m, p);
    for (auto _ : state) {
        odesim::rksweep(s.A.data(), s.B.data(), s.C.data(), s.D.data(), s.u.data(), s.t.data(),
                        s.x0.data(), n, m, p, samples, method, y.data(), w);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    report(state, odesim_flops(n, m, p, samples, method != 0), samples);
}

void odesim_entry(benchmark::State &state, int method)
{
    const int n = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1)),
              p = static_cast<int>(state.range(2));
    const bench::System s = bench::make_system(n, m, p, samples);
    const std::vector<simhost::Array> args{
        simhost::matrix(n, n, s.A),           simhost::matrix(n, m, s.B),
        simhost::matrix(p, n, s.C),           simhost::matrix(p, m, s.D),
        simhost::matrix(samples, m, s.u),     simhost::matrix(samples, 1, s.t),
        simhost::matrix(1, n, s.x0),          simhost::scalar(method)};
    for (auto _ : state) {
        simhost::CallResult r = simhost::call(odesim::mexFunction, 1, args);
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    report(state, odesim_flops(n, m, p, samples, method != 0), samples);
}

void BM_odesim_sweep_zoh(benchmark::State &state) { odesim_sweep(state, 0); }
void BM_odesim_sweep_foh(benchmark::State &state) { odesim_sweep(state, 1); }
void BM_odesim_entry_zoh(benchmark::State &state) { odesim_entry(state, 0); }
void BM_odesim_entry_foh(benchmark::State &state) { odesim_entry(state, 1); }

// ---- lagsim -----------------------------------------------------------------

// rk4 called directly: it builds its tables (16 + 1 entries here) and takes
// its scratch from mxCalloc on every call, as it does inside the plug-in.
void BM_lagsim_rk4(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const bench::System s = bench::make_system(n, 1, 1, samples);
    std::vector<double> Ad, Bd;
    discrete_pair(s, Ad, Bd);
    std::vector<double> X(static_cast<std::size_t>(n) * samples);
    for (auto _ : state) {
        simhost::Scope scope;
        lagsim::rk4(X.data(), s.A.data(), s.B.data(), Ad.data(), Bd.data(), s.u.data(),
                    base_step, s.t.data(), s.x0.data(), n, samples);
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    report(state, lagsim_flops(n, samples, lagsim_kmax(s.t)), samples);
}

// A delay shifts the output times off the sample grid; the merged grid that
// rk4 then runs over, from lagsim's own merge (um: held input, grid: times).
void merged_grid(const bench::System &s, double tau, std::vector<double> &um,
                 std::vector<double> &grid)
{
    um.assign(2 * static_cast<std::size_t>(s.N), 0.0);
    grid.assign(2 * static_cast<std::size_t>(s.N), 0.0);
    std::vector<int> pick(s.N);
    int first = 0, points = 0;
    simhost::Scope scope;
    lagsim::resample(um.data(), grid.data(), pick.data(), &first, &points, s.u.data(), tau,
                     s.t.data(), s.N);
    um.resize(points);
    grid.resize(points);
}

// rk4 over the merged grid of the delayed call: its core, per output sample.
void BM_lagsim_rk4_delay(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const bench::System s = bench::make_system(n, 1, 1, samples);
    std::vector<double> Ad, Bd, um, grid;
    discrete_pair(s, Ad, Bd);
    merged_grid(s, delay, um, grid);
    const int points = static_cast<int>(grid.size());
    std::vector<double> X(static_cast<std::size_t>(n) * points);
    for (auto _ : state) {
        simhost::Scope scope;
        lagsim::rk4(X.data(), s.A.data(), s.B.data(), Ad.data(), Bd.data(), um.data(), base_step,
                    grid.data(), s.x0.data(), n, points);
        benchmark::DoNotOptimize(X.data());
        benchmark::ClobberMemory();
    }
    report(state, lagsim_flops(n, points, lagsim_kmax(grid)), samples);
    state.counters["grid/sample"] = static_cast<double>(points) / samples;
}

// The nine-argument entry point, with no delay (tau = 0) or with one; with a
// delay, rk4 runs over the merged grid, whose size and largest step count are
// found here with lagsim's own merge, outside the timing.
void lagsim_entry(benchmark::State &state, double tau)
{
    const int n = static_cast<int>(state.range(0));
    const bench::System s = bench::make_system(n, 1, 1, samples);
    std::vector<double> Ad, Bd;
    discrete_pair(s, Ad, Bd);
    const std::vector<simhost::Array> args{
        simhost::matrix(n, n, s.A),        simhost::matrix(n, 1, s.B),
        simhost::matrix(n, n, Ad),         simhost::matrix(n, 1, Bd),
        simhost::scalar(base_step),        simhost::matrix(samples, 1, s.u),
        simhost::matrix(samples, 1, s.t),  simhost::scalar(tau),
        simhost::matrix(n, 1, s.x0)};

    std::vector<double> um, grid = s.t;
    if (tau != 0.0)
        merged_grid(s, tau, um, grid);
    for (auto _ : state) {
        simhost::CallResult r = simhost::call(lagsim::mexFunction, 2, args);
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r);
    }
    report(state, lagsim_flops(n, static_cast<int>(grid.size()), lagsim_kmax(grid)), samples);
    state.counters["grid/sample"] = static_cast<double>(grid.size()) / samples;
}

void BM_lagsim_entry(benchmark::State &state) { lagsim_entry(state, 0.0); }
void BM_lagsim_entry_delay(benchmark::State &state) { lagsim_entry(state, delay); }

// What the standalone host itself costs per call with odesim's arguments: it
// copies every argument before the call and compares after it, to catch a
// module that writes into its arguments. Part of every entry row above.
void host_nothing(int, mxArray *[], int, const mxArray *[]) {}
void BM_host_call_overhead(benchmark::State &state)
{
    const bench::System s = bench::make_system(1, 1, 1, samples);
    const std::vector<simhost::Array> args{simhost::matrix(samples, 1, s.u),
                                           simhost::matrix(samples, 1, s.t)};
    for (auto _ : state) {
        simhost::CallResult r = simhost::call(host_nothing, 1, args);
        benchmark::DoNotOptimize(r);
    }
    report(state, 0.0, samples);
}

// Single input and output at n = 2, 4, 8, 16 states, and one system with
// several inputs and outputs.
void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"n", "m", "p"});
    for (const int n : {2, 4, 8, 16})
        b->Args({n, 1, 1});
    b->Args({8, 4, 4});
    b->MinTime(0.1)->Unit(benchmark::kMillisecond);
}

void states(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"n"});
    for (const int n : {2, 4, 8, 16})
        b->Arg(n);
    b->MinTime(0.1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_odesim_sweep_zoh)->Apply(sizes);
BENCHMARK(BM_odesim_sweep_foh)->Apply(sizes);
BENCHMARK(BM_odesim_entry_zoh)->Apply(sizes);
BENCHMARK(BM_odesim_entry_foh)->Apply(sizes);
BENCHMARK(BM_lagsim_rk4)->Apply(states);
BENCHMARK(BM_lagsim_rk4_delay)->Apply(states);
BENCHMARK(BM_lagsim_entry)->Apply(states);
BENCHMARK(BM_lagsim_entry_delay)->Apply(states);
BENCHMARK(BM_host_call_overhead)->MinTime(0.1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
