// SPDX-License-Identifier: BSD-3-Clause
// odesim's ensembles: page k of every output is, to the bit, the call of page
// k alone, for any mix of paged and shared operands, on every kernel (state
// counts in and beyond registers, zoh and foh) and whatever the number of
// threads; only the calling thread asks whether to stop.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "ltisim/odesim.h"
#include "tests/pages_support.h"

namespace {

using testsupport::bits;
using testsupport::Random;
using Operand = testsupport::PagedOperand;
using Vec = std::vector<double>;


TEST(Pages, EachPageIsItsOwnCallOnAnyNumberOfThreads)
{
    Random rng(20261216);
    constexpr int states[] = {1, 2, 3, 4, 5, 8, 9, 12};
    for (int trial = 0; trial < 48; ++trial) {
        const int n = states[trial % 8], m = 1 + rng.below(2), p = 1 + rng.below(3);
        const int L = trial % 5 == 0 ? 1 + rng.below(2) : 20 + rng.below(30);
        const int K = 1 + rng.below(13);
        const bool zeros = trial % 3 == 0;
        const ltisim::Hold hold = trial % 2 == 0 ? ltisim::Hold::zoh : ltisim::Hold::foh;
        // Which operands hold pages: any mix, at least one.
        const int mask = rng.below(63) + 1;
        const auto paged = [&](int bit) { return (mask >> bit & 1) != 0; };
        const Operand A(rng, n, n, K, paged(0), zeros, -1.5, 0.5),
            B(rng, n, m, K, paged(1), zeros, -1, 1), C(rng, p, n, K, paged(2), zeros, -1, 1),
            D(rng, p, m, K, paged(3), zeros, -1, 1), x0(rng, n, 1, K, paged(5), zeros, -1, 1);
        Operand u(rng, L, m, K, paged(4), zeros, -2, 2);
        if (zeros && trial % 2 == 1)  // a NaN of its own payload, or an infinity
            u.values[rng.below(static_cast<int>(u.values.size()))] =
                testsupport::special_value(rng, rng.below(2) == 0);
        Vec t(L);
        for (int i = 1; i < L; ++i)
            t[i] = t[i - 1] + rng.uniform(0.0, 0.2);

        Vec y_single, x_single;
        for (int k = 0; k < K; ++k) {
            const ltisim::OdesimResult r =
                ltisim::odesim(A.page(k), B.page(k), C.page(k), D.page(k), u.page(k), t,
                               {x0.page(k).data, static_cast<std::size_t>(n)}, hold, true);
            y_single.insert(y_single.end(), r.y.values.begin(), r.y.values.end());
            x_single.insert(x_single.end(), r.x.values.begin(), r.x.values.end());
        }
        for (int threads = 1; threads <= 3; ++threads) {
            ltisim::Options options;
            options.threads = threads;
            const ltisim::OdesimPages r =
                ltisim::odesim_pages(A.view(), B.view(), C.view(), D.view(), u.view(), t, x0.view(),
                                     hold, true, options);
            SCOPED_TRACE(testing::Message()
                         << "n " << n << " m " << m << " p " << p << " L " << L << " K " << K
                         << " pages " << mask << " threads " << threads << (zeros ? " zeros" : ""));
            ASSERT_EQ(r.y.pages, static_cast<std::size_t>(K));
            EXPECT_EQ(r.y.rows, static_cast<std::size_t>(L));
            EXPECT_EQ(r.x.cols, static_cast<std::size_t>(n));
            EXPECT_EQ(bits(r.y.values), bits(y_single));
            EXPECT_EQ(bits(r.x.values), bits(x_single));
        }
    }
}

TEST(Pages, OnlyTheCallingThreadIsAskedToStop)
{
    // 48 pages of four states over 100 000 samples: several periods of the
    // pacing on each thread, and more lane groups than threads, so that the
    // calling thread asks during the work even when the workers take the
    // first groups (with 16 pages on a loaded machine they took them all,
    // and the caller asked only once).
    constexpr int n = 4, N = 100000, K = 48;
    Vec A(n * n * K, 0.0), B(n, 1.0), C(n, 1.0), D{0.0}, x0(n, 0.0), u(N, 1.0), t(N);
    for (int k = 0; k < K; ++k)
        for (int i = 0; i < n; ++i)
            A[k * n * n + i + i * n] = -1.0 - 0.1 * k;
    for (int i = 0; i < N; ++i)
        t[i] = i * 0.01;
    const auto run = [&](const ltisim::Options &options) {
        return ltisim::odesim_pages(ltisim::PagesView(A.data(), n, n, K), B,
                                    ltisim::MatrixView::row(C), ltisim::MatrixView(D.data(), 1, 1),
                                    u, t, x0, ltisim::Hold::zoh, false, options);
    };
    const std::thread::id caller = std::this_thread::get_id();
    int asked = 0, elsewhere = 0;
    ltisim::Options watch;
    watch.threads = 3;
    watch.interrupted = [&] {
        ++asked;
        elsewhere += std::this_thread::get_id() != caller;
        return false;
    };
    const ltisim::OdesimPages whole = run(watch);
    EXPECT_GT(asked, 1);
    EXPECT_EQ(elsewhere, 0);
    // Told to stop: an error, no result; the workers are free for the next
    // call, which gives the same bits.
    ltisim::Options stop;
    stop.threads = 3;
    stop.interrupted = [] { return true; };
    try {
        run(stop);
        ADD_FAILURE() << "no error";
    } catch (const ltisim::Error &e) {
        EXPECT_EQ(e.identifier(), "ltisim:interrupted");
    }
    ltisim::Options two;
    two.threads = 2;
    EXPECT_EQ(bits(run(two).y.values), bits(whole.y.values));
}

}  // namespace
