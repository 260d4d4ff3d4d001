// The machine's attainable double throughput with separate multiplies and
// adds (no fused multiply-add), compiled with the very flags of the
// simulators, so that a hot loop's flop/s can be read as a fraction of it.
//
// Each iteration advances `Chains` independent chains, each one vector
// register of doubles: a <- a * f, then a <- a + d, a separately rounded
// multiply and add (the chain settles near d / (1 - f) and never overflows
// or becomes subnormal). Enough independent chains hide the latency of the
// floating-point units, so that the loop is bound by their throughput alone;
// the counts tried go up to what the registers hold. With -ffp-contract=off
// and no fast-math the compiler may neither fuse the multiply into the add
// nor fold a chain, so every operation written here is executed. Vector
// widths are those the flags enable (2 doubles for the x86-64 baseline, 4
// with AVX, 8 with AVX-512; 2 on aarch64); the peak is the fastest variant.
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

template <int Width>
struct Lanes {
    typedef double type __attribute__((vector_size(Width * sizeof(double))));
};

template <int Width, int Chains>
void BM_peak(benchmark::State &state)
{
    using V = typename Lanes<Width>::type;
    constexpr std::int64_t iterations = 1 << 20;
    // Values the compiler cannot see through.
    double d = 1e-9, f = 1.0 - 1e-12, start = 1.0;
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(start);
    V add = {}, mul = {};
    for (int l = 0; l < Width; ++l) {
        add[l] = d;
        mul[l] = f;
    }
    V a[Chains];
    for (int c = 0; c < Chains; ++c)
        for (int l = 0; l < Width; ++l)
            a[c][l] = start + c + l;
    for (auto _ : state) {
        for (std::int64_t i = 0; i < iterations; ++i) {
#pragma GCC unroll 32
            for (int c = 0; c < Chains; ++c)
                a[c] = a[c] * mul + add;
        }
        for (int c = 0; c < Chains; ++c)
            benchmark::DoNotOptimize(a[c]);
    }
    state.counters["flop/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * iterations * Chains * 2 * Width,
        benchmark::Counter::kIsRate);
    state.counters["width"] = Width;
    state.counters["chains"] = Chains;
}

// Chains per variant: each holds a vector register, the increment and the
// factor two more; a variant needing more registers than the target has
// would spill to memory (16 on x86-64 without AVX-512, 32 with it and on
// aarch64).
#define PEAK_RUN(width, chains) BENCHMARK_TEMPLATE(BM_peak, width, chains)->MinTime(0.1)
#if defined(__AVX512F__) || defined(__aarch64__)
#define PEAK(width)                                                                         \
    PEAK_RUN(width, 8);                                                                     \
    PEAK_RUN(width, 12);                                                                    \
    PEAK_RUN(width, 16);                                                                    \
    PEAK_RUN(width, 20);                                                                    \
    PEAK_RUN(width, 24);                                                                    \
    PEAK_RUN(width, 28)
#else
#define PEAK(width)                                                                         \
    PEAK_RUN(width, 6);                                                                     \
    PEAK_RUN(width, 8);                                                                     \
    PEAK_RUN(width, 10);                                                                    \
    PEAK_RUN(width, 12);                                                                    \
    PEAK_RUN(width, 14)
#endif

PEAK(2);
#if defined(__AVX__)
PEAK(4);
#endif
#if defined(__AVX512F__)
PEAK(8);
#endif

}  // namespace

BENCHMARK_MAIN();
