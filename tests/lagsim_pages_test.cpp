// SPDX-License-Identifier: BSD-3-Clause
// lagsim's ensembles: page k of X and U is, to the bit, the call of page k
// alone, for any mix of paged and shared operands, a shared delay or one per
// page (several pages sharing each), grids with and without remainders, the
// recurrence too, and whatever the number of threads.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ltisim/lagsim.h"
#include "tests/pages_support.h"

namespace {

using testsupport::bits;
using testsupport::Random;
using Operand = testsupport::PagedOperand;
using Vec = std::vector<double>;


void append(Vec &to, const Vec &values) { to.insert(to.end(), values.begin(), values.end()); }

TEST(Pages, EachPageIsItsOwnCallOnAnyNumberOfThreads)
{
    Random rng(1216);
    constexpr int states[] = {1, 2, 3, 4, 6, 9};
    for (int trial = 0; trial < 36; ++trial) {
        const int n = states[trial % 6];
        const int N = trial % 7 == 0 ? 1 + rng.below(2) : 15 + rng.below(30);
        const int K = 1 + rng.below(12);
        const bool zeros = trial % 4 == 0;
        // Which operands hold pages (A, B, Ad, Bd, u, x0): any mix.
        const int mask = rng.below(64);
        const auto paged = [&](int bit) { return (mask >> bit & 1) != 0; };
        const Operand A(rng, n, n, K, paged(0), zeros, -1, 1),
            B(rng, n, 1, K, paged(1), zeros, -1, 1), Ad(rng, n, n, K, paged(2), zeros, -0.5, 0.5),
            Bd(rng, n, 1, K, paged(3), zeros, -1, 1), u(rng, N, 1, K, paged(4), zeros, -2, 2),
            x0(rng, n, 1, K, paged(5), zeros, -1, 1);
        // Sample times a multiple of h apart, or not: remainders and Euler
        // steps, sometimes several distinct step counts.
        const double h = 0.125;
        Vec t(N);
        for (int i = 1; i < N; ++i)
            t[i] = t[i - 1] + (trial % 2 == 0 ? 0.25 : rng.uniform(0.0, 0.6));
        // No delay, one shared, or one per page from a few values, so that
        // several pages share each plan; every delay within the grid.
        const double last = t[N - 1];
        const double choices[] = {0.0, 0.25 * last, 0.5 * last, last};
        Vec taus(K);
        for (double &tau : taus)
            tau = choices[rng.below(4)];
        const int delay = trial % 3;  // 0 none, 1 shared, 2 per page
        const double shared_tau = delay == 1 ? taus[0] : 0.0;
        const auto tau_of = [&](int k) { return delay == 2 ? taus[k] : shared_tau; };

        Vec X_single, U_single;
        for (int k = 0; k < K; ++k) {
            const ltisim::LagsimResult r =
                ltisim::lagsim(A.page(k), B.page(k), Ad.page(k), Bd.page(k), h, u.page(k), t,
                               tau_of(k), x0.page(k));
            append(X_single, r.X.values);
            append(U_single, r.U.values);
        }
        for (int threads = 1; threads <= 3; ++threads) {
            ltisim::Options options;
            options.threads = threads;
            const ltisim::PagesView tau =
                delay == 2 ? ltisim::PagesView::each(taus) : ltisim::PagesView::shared(shared_tau);
            const ltisim::LagsimPages r = ltisim::lagsim_pages(
                A.view(), B.view(), Ad.view(), Bd.view(), h, u.view(), t, tau, x0.view(), options);
            SCOPED_TRACE(testing::Message()
                         << "n " << n << " N " << N << " K " << K << " pages " << mask << " delay "
                         << delay << " threads " << threads << (zeros ? " zeros" : ""));
            EXPECT_EQ(r.X.pages, mask == 0 && delay != 2 ? 1u : static_cast<std::size_t>(K));
            EXPECT_EQ(bits(r.X.values),
                      bits(mask == 0 && delay != 2 ? Vec(X_single.begin(), X_single.begin() + n * N)
                                                   : X_single));
            EXPECT_EQ(bits(r.U.values),
                      bits(mask == 0 && delay != 2 ? Vec(U_single.begin(), U_single.begin() + N)
                                                   : U_single));
        }
        // The recurrence, from the same operands.
        Vec X_recurrence;
        for (int k = 0; k < K; ++k)
            append(X_recurrence, ltisim::lagsim_recurrence(A.page(k), B.page(k), Ad.page(k),
                                                           Bd.page(k), u.page(k), x0.page(k))
                                     .X.values);
        if (mask == 0)
            X_recurrence.resize(static_cast<std::size_t>(n) * N);
        for (int threads = 1; threads <= 3; threads += 2) {
            ltisim::Options options;
            options.threads = threads;
            EXPECT_EQ(bits(ltisim::lagsim_recurrence_pages(A.view(), B.view(), Ad.view(), Bd.view(),
                                                           u.view(), x0.view(), options)
                               .X.values),
                      bits(X_recurrence));
        }
    }
}

TEST(Pages, DifferentPageCountsAndSeveralDelaysPerPageAreRefused)
{
    const Vec a{-1.0, -2.0, -3.0}, one{1.0}, t{0.0, 1.0, 2.0}, u{1.0, 1.0, 1.0}, taus{0.5, 0.5};
    const ltisim::PagesView A(a.data(), 1, 1, 3);
    const auto refused = [&](ltisim::PagesView tau, const char *message) {
        try {
            ltisim::lagsim_pages(A, one, A, one, 0.5, u, t, tau, one);
            ADD_FAILURE() << "no error";
        } catch (const ltisim::Error &e) {
            EXPECT_EQ(e.what(), std::string(message));
        }
    };
    refused(ltisim::PagesView::each(taus),
            "lagsim: argument 1 (A) has 3 pages and argument 8 (tau) has 2: every paged argument "
            "must have the same number of pages K");
    const Vec rows(6, 0.5);
    refused(ltisim::PagesView(rows.data(), 1, 2, 3),
            "lagsim: argument 8 (tau) must hold one delay per page (1 x 1 x K) or be shared: 1 x 2 "
            "x 3 given");
}

}  // namespace
