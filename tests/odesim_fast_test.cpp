// SPDX-License-Identifier: BSD-3-Clause
// The entry point's fast sweep on every instruction set this machine runs,
// against the independent re-derivation of the step: every state count its
// kernels treat apart (registers up to eight states, blocks of vectors with
// narrower tails beyond), zoh and foh, bit for bit.
#include <gtest/gtest.h>

#include <vector>

#include "common/layout.h"
#include "common/simd/isa.h"
#include "odesim/fast.h"
#include "odesim_reference.h"

namespace {

using ltisim::simd::Isa;
using Vec = std::vector<double>;

using testsupport::available_sets;

Vec fast(const oref::System &s, int method, Isa isa)
{
    odesim::FastWork w;
    const auto lay = [&](ltisim::Layout &l) { odesim::place(l, w, s.n, s.m, s.p); };
    std::vector<unsigned char> block(ltisim::measure(lay));
    ltisim::carve(block.data(), lay);
    Vec y(static_cast<std::size_t>(s.L) * s.p, 1234.5);
    odesim::fast_sweep(odesim::System{s.A.data(), s.B.data(), s.C.data(), s.D.data(), s.n, s.m,
                                      s.p},
                       odesim::Samples{s.u.data(), s.t.data(), s.L}, s.x0.data(), method,
                       y.data(), w, isa);
    return y;
}

TEST(Fast, EveryKernelOnEverySetMatchesTheReference)
{
    oref::Random rng(31337);
    for (Isa isa : available_sets())
        for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 33, 41})
            for (int trial = 0; trial < 3; ++trial) {
                oref::System s = oref::random_system(rng, 5, 30);
                // The state count under test, its matrices drawn anew.
                s.n = n;
                auto fill = [&](Vec &v, std::size_t count, double scale) {
                    v.resize(count);
                    for (double &e : v)
                        e = rng.uniform(-scale, scale);
                };
                fill(s.A, static_cast<std::size_t>(n) * n, 2.0 / (n + 1));
                fill(s.B, static_cast<std::size_t>(n) * s.m, 1.0);
                fill(s.C, static_cast<std::size_t>(s.p) * n, 1.0);
                fill(s.x0, n, 1.0);
                for (int method : {0, 1}) {
                    const Vec got = fast(s, method, isa), want = oref::simulate(s, method != 0);
                    ASSERT_EQ(got.size(), want.size());
                    for (std::size_t e = 0; e < got.size(); ++e)
                        ASSERT_EQ(oref::bits(got[e]), oref::bits(want[e]))
                            << ltisim::simd::name(isa) << " n = " << n << " m = " << s.m
                            << " p = " << s.p << " L = " << s.L << " method " << method
                            << " element " << e << ": " << got[e] << " vs " << want[e];
                }
            }
}

}  // namespace
