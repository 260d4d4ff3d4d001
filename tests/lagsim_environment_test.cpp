// SPDX-License-Identifier: BSD-3-Clause
// lagsim and zohpair in a caller's floating-point mode that is not IEEE's
// default: the bits of a clean thread whatever mode the caller left
// (flush-to-zero, another rounding direction), single calls and ensembles
// on the workers, and the caller's mode as it was once the call returns or
// fails.
#include <gtest/gtest.h>

#include <vector>

#include "ltisim/lagsim.h"
#include "ltisim/zohpair.h"
#include "tests/fp_modes.h"
#include "tests/test_support.h"

namespace {

using Vec = std::vector<double>;
using testsupport::bits;

// A decay through the subnormals: x' = -x + u from 1e-300, an input of
// 1e-300 at t = 0 only, samples 0.3 apart (each interval ends in a
// remainder), a delay that merges the grids; and 64 pages of two states
// whose rates differ, each with its exact pair, on the workers.
struct Calls {
    static constexpr int N = 200, K = 64;
    static constexpr double h = 0.125, tau = 0.45;
    Vec t = Vec(N), u = Vec(N, 0.0);
    Vec A2, B2{1.0, 0.5}, Ad2, Bd2, x02{1e-300, -3e-301};

    Calls()
    {
        for (int i = 0; i < N; ++i)
            t[i] = 0.3 * i;
        u[0] = 1e-300;
        for (int k = 0; k < K; ++k) {
            const double a = 0.5 + k / 64.0;
            const Vec A{-a, 0.25, 0.0, -2.0 * a};
            const ltisim::ZohPair p = ltisim::zohpair({A.data(), 2, 2}, {B2.data(), 2, 1}, h);
            A2.insert(A2.end(), A.begin(), A.end());
            Ad2.insert(Ad2.end(), p.Ad.values.begin(), p.Ad.values.end());
            Bd2.insert(Bd2.end(), p.Bd.values.begin(), p.Bd.values.end());
        }
    }
    std::vector<std::uint64_t> run(int threads) const
    {
        const double A = -1.0, B = 1.0, x0 = 1e-300;
        const ltisim::ZohPair p = ltisim::zohpair({&A, 1, 1}, {&B, 1, 1}, h);
        const ltisim::LagsimResult one =
            ltisim::lagsim({&A, 1, 1}, {&B, 1, 1}, p.Ad, p.Bd, h, ltisim::MatrixView::row(u),
                           ltisim::MatrixView::row(t), tau, {&x0, 1, 1});
        ltisim::Options options;
        options.threads = threads;
        const ltisim::LagsimPages pages = ltisim::lagsim_pages(
            ltisim::PagesView(A2.data(), 2, 2, K), ltisim::MatrixView(B2.data(), 2, 1),
            ltisim::PagesView(Ad2.data(), 2, 2, K), ltisim::PagesView(Bd2.data(), 2, 1, K), h,
            ltisim::MatrixView::row(u), ltisim::MatrixView::row(t),
            ltisim::PagesView::shared(tau), ltisim::MatrixView(x02.data(), 2, 1), options);
        std::vector<std::uint64_t> all;
        for (const Vec *v : {&p.Ad.values, &p.Bd.values, &one.X.values, &one.U.values,
                             &pages.X.values, &pages.U.values})
            for (const double value : *v)
                all.push_back(bits(value));
        return all;
    }
};

TEST(Environment, TheCallersModeChangesNoBitAndComesBack)
{
    const Calls calls;
    testsupport::expect_same_bits_in_every_mode(
        [&](int threads) { return calls.run(threads); },
        [] {
            const double one = 1.0, none = -1.0;
            ltisim::zohpair({&one, 1, 1}, {&one, 1, 1}, none);
        });
}

}  // namespace
