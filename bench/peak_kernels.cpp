// SPDX-License-Identifier: BSD-3-Clause
// The non-FMA peak of one instruction set: compiled once per set
// (cmake/simd.cmake), LTISIM_ISA defined first. Chains of the set's widest
// vector run side by side so that the loop is bound by the throughput of the multiply and add
// units alone, in two forms: C independent multiply chains (a <- a * f)
// beside C independent add chains (b <- b + d), and C chains that each take
// a multiply and then an add (a <- a * f + d, separately rounded). Which
// form and how many chains come nearest the units' throughput depends on
// their latencies and on the scheduler, so the best over both forms and
// several counts, each fitting sixteen registers, is the peak.
#include <chrono>

#include "common/simd/product.h"
#include "common/simd/vec.h"

namespace bench::LTISIM_ISA {
namespace {

using namespace ltisim::simd::LTISIM_ISA;

// Flops per second of `step` applied to C chains, the fastest of five runs.
template <int C, typename Step>
double chains(Step step)
{
    constexpr long steps = 1 << 21;
    VW a[C], b[C];
    for (int c = 0; c < C; ++c) {
        a[c] = VW::set1(1.0 + c);
        b[c] = VW::set1(1.0 - c);
    }
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (long s = 0; s < steps; ++s)
            for_each<C>([&](auto c) { step(a[c], b[c]); });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = seconds < best ? seconds : best;
    }
    double sink[VW::width];
    for (int c = 1; c < C; ++c)
        a[0] = a[0] + a[c] + b[c];
    (a[0] + b[0]).store(sink);
    const double flops = 2.0 * C * VW::width * static_cast<double>(steps);
    return sink[0] == 12345.0 ? 0.0 : flops / best;
}

template <int C>
double independent(VW mul, VW add)
{
    return chains<C>([=](VW &a, VW &b) {
        a = a * mul;
        b = b + add;
    });
}

template <int C>
double multiply_add(VW mul, VW add)
{
    return chains<C>([=](VW &a, VW &) { a = a * mul + add; });
}

}  // namespace

double peak_flops(double f, double d)
{
    const VW mul = VW::set1(f), add = VW::set1(d);
    double best = 0.0;
    for (const double got : {independent<4>(mul, add), independent<6>(mul, add),
                             independent<7>(mul, add), multiply_add<8>(mul, add),
                             multiply_add<12>(mul, add), multiply_add<14>(mul, add)})
        best = got > best ? got : best;
    return best;
}

}  // namespace bench::LTISIM_ISA
