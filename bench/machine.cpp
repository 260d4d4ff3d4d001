// SPDX-License-Identifier: BSD-3-Clause
// What one trajectory can take on this machine, measured in the same run as
// the loops (bench/run): the latencies of a double add, multiply and divide
// (each from a dependent chain of them) and the non-FMA peak of every
// instruction set the kernels are built for that this processor runs.
// Prints one JSON object:
//   {"cpu": ..., "isa": <the set a call runs on>, "latency_ns": {...},
//    "peak_flops": {"generic": ..., "sse2": ..., ...},
//    "store_bytes": <bytes per second a plain store loop writes to memory>}
// With --all: what every core together does, each on a thread of its own
// (run it on every CPU, unpinned):
//   {"threads": T, "peak_flops": <of the set a call runs on, summed>,
//    "store_bytes": <summed>}
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/simd/isa.h"

// Each set's peak (bench/peak_kernels.inc, compiled once per set of this build).
namespace bench {
#define BENCH_DECLARE_PEAK(set)                                                                    \
    namespace set {                                                                                \
    double peak_flops(double f, double d);                                                         \
    }
LTISIM_SIMD_SETS(BENCH_DECLARE_PEAK)
#undef BENCH_DECLARE_PEAK
}  // namespace bench

namespace {

volatile double seed_add = 1e-300, seed_mul = 1.0000000001, seed_div = 0.9999999999;

// Nanoseconds per operation of a dependent chain, eight to a loop pass (the
// compiler may not reorder or fold them: no fast-math), fastest of five.
template <typename Step>
double chain_ns(Step step)
{
    constexpr long passes = 1 << 24;
    double best = 1e300, x = 1.0;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (long p = 0; p < passes; ++p) {
            x = step(x);
            x = step(x);
            x = step(x);
            x = step(x);
            x = step(x);
            x = step(x);
            x = step(x);
            x = step(x);
        }
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = s < best ? s : best;
    }
    if (x == 12345.0)
        std::printf(" ");
    return best / (8.0 * passes) * 1e9;
}

// Bytes per second that a loop of plain stores writes over a buffer of 64
// MiB (far beyond any cache), the fastest of five passes: what writing an
// ensemble's outputs can take.
double store_bytes()
{
    std::vector<double> buffer(std::size_t{8} << 20, 1.0);
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        double *p = buffer.data();
        for (std::size_t i = 0; i < buffer.size(); ++i)
            p[i] = static_cast<double>(i) * 0.5;
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = s < best ? s : best;
    }
    if (buffer[12345] == -1.0)
        std::printf(" ");
    return static_cast<double>(buffer.size() * sizeof(double)) / best;
}

double peak_of(ltisim::simd::Isa isa)
{
#define BENCH_PEAK_OF(set)                                                                         \
    if (isa == ltisim::simd::Isa::set)                                                             \
        return bench::set::peak_flops(1.0 - 1e-12, 1e-9);
    LTISIM_SIMD_SETS(BENCH_PEAK_OF)
#undef BENCH_PEAK_OF
    return bench::generic::peak_flops(1.0 - 1e-12, 1e-9);
}

// Every core at once: one thread per CPU, each measuring its own rate at
// the same time as the others; the sum.
int all_cores()
{
    const unsigned threads = std::thread::hardware_concurrency() > 0
                                 ? std::thread::hardware_concurrency()
                                 : 1;
    std::vector<double> flops(threads), bytes(threads);
    std::vector<std::thread> team;
    for (unsigned i = 0; i < threads; ++i)
        team.emplace_back([&, i] { flops[i] = peak_of(ltisim::simd::choose()); });
    for (std::thread &t : team)
        t.join();
    team.clear();
    for (unsigned i = 0; i < threads; ++i)
        team.emplace_back([&, i] { bytes[i] = store_bytes(); });
    for (std::thread &t : team)
        t.join();
    double f = 0.0, b = 0.0;
    for (unsigned i = 0; i < threads; ++i) {
        f += flops[i];
        b += bytes[i];
    }
    std::printf("{\"threads\": %u, \"peak_flops\": %.4g, \"store_bytes\": %.4g}\n", threads, f,
                b);
    return 0;
}

std::string cpu_name()
{
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0 || line.rfind("CPU part", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown";
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--all") == 0)
        return all_cores();
    const double a = seed_add, m = seed_mul, d = seed_div;
    const double add = chain_ns([a](double x) { return x + a; });
    const double mul = chain_ns([m](double x) { return x * m; });
    const double div = chain_ns([d](double x) { return x / d; });
    std::printf("{\"cpu\": \"%s\", \"isa\": \"%s\",\n", cpu_name().c_str(),
                ltisim::simd::name(ltisim::simd::choose()));
    std::printf(" \"latency_ns\": {\"add\": %.4f, \"mul\": %.4f, \"div\": %.4f},\n", add, mul, div);
    std::printf(" \"peak_flops\": {");
    const char *comma = "";
#define BENCH_PRINT_PEAK(set)                                                                      \
    if (ltisim::simd::available(ltisim::simd::Isa::set)) {                                         \
        std::printf("%s\"%s\": %.4g", comma, #set, peak_of(ltisim::simd::Isa::set));               \
        comma = ", ";                                                                              \
    }
    LTISIM_SIMD_SETS(BENCH_PRINT_PEAK)
#undef BENCH_PRINT_PEAK
    std::printf("},\n \"store_bytes\": %.4g}\n", store_bytes());
    return 0;
}
