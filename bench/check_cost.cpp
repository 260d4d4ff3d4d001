// SPDX-License-Identifier: BSD-3-Clause
// What the checks behind lagsim:pairMismatch and odesim:stepSize cost beside
// the calls they run in: each call of the C++ API (valid, so that nothing
// warns), then its check alone as the call makes it, with no host time (the
// C++ API) and with a plug-in's 5 us (MexHost): best of repeated runs, in
// microseconds, and the check's share of the call with the host's time. The
// rule each check follows (at most 3% of its estimate of the call) and the
// estimates' constants come from these rows.
//
//     bench/check_cost     (make bench runs it on one CPU)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/pool.h"
#include "common/std_host.h"
#include "lagsim/pair_check.h"
#include "ltisim/lagsim.h"
#include "ltisim/lagsim_routines.h"
#include "ltisim/odesim.h"
#include "odesim/step_check.h"

namespace {

using clock_type = std::chrono::steady_clock;
using Vec = std::vector<double>;

// Best time of one f in seconds: batches of runs long enough (20 us) that
// the clock's own cost does not count, the fastest of 0.2 s of batches.
template <typename F>
double best(F f)
{
    const auto seconds = [](clock_type::time_point a, clock_type::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    int batch = 1;
    for (;;) {
        const auto t0 = clock_type::now();
        for (int i = 0; i < batch; ++i)
            f();
        if (seconds(t0, clock_type::now()) >= 20e-6 || batch >= 1 << 20)
            break;
        batch *= 2;
    }
    double fastest = 1e30;
    const auto start = clock_type::now();
    for (int runs = 0; runs < 3 || seconds(start, clock_type::now()) < 0.2; ++runs) {
        const auto t0 = clock_type::now();
        for (int i = 0; i < batch; ++i)
            f();
        fastest = std::min(fastest, seconds(t0, clock_type::now()) / batch);
    }
    return fastest;
}

// A stable n x n matrix: -1 - s on the diagonal, small couplings.
Vec stable(int n, double s)
{
    Vec A(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            A[static_cast<std::size_t>(j) * n + i] =
                (i == j ? -1.0 - s : 0.0) + 0.1 * std::sin(i * 7 + j * 3 + s);
    return A;
}

const double plugin_host = 5000.0;  // ns, common/gateway.cpp

void row(const char *what, double call, double check0, double check5, const char *extra)
{
    std::printf("%-34s %11.1f %9.2f %6.1f%% %9.2f %6.1f%%  %s\n", what, call * 1e6, check0 * 1e6,
                100 * check0 / call, check5 * 1e6, 100 * check5 / (call + plugin_host * 1e-9),
                extra);
}

void lagsim_rows()
{
    std::printf("lagsim:pairMismatch (zohpair of the pair), exact pairs, h = 2^-7, tau = 0\n");
    std::printf("%-34s %11s %9s %7s %9s %7s\n", "", "call us", "C++ us", "share", "plug-in",
                "share");
    const ltisim::Interrupt never;
    struct Case {
        int n, N, K;
    } cases[] = {{2, 1000, 1},    {2, 100000, 1},  {8, 100000, 1},  {16, 100000, 1},
                 {64, 100000, 1}, {2, 1000, 1000}, {4, 2000, 256}};
    for (const Case c : cases) {
        const int n = c.n, N = c.N, K = c.K;
        const double h = 0.0078125;
        const std::size_t nn = static_cast<std::size_t>(n) * n;
        Vec A, B(static_cast<std::size_t>(n) * K, 1.0), Ad(nn * K), Bd(B.size()), x0(B.size()),
            t(N), u(N, 1.0), X(static_cast<std::size_t>(n) * N * K);
        Vec scratch(ltisim::lag::zohpair_scratch(n, 1));
        for (int k = 0; k < K; ++k) {
            const Vec a = stable(n, K > 1 ? k * 0.001 : 0.0);
            A.insert(A.end(), a.begin(), a.end());
            ltisim::lag::zohpair_1(Ad.data() + k * nn, Bd.data() + k * n, A.data() + k * nn,
                                   B.data() + k * n, n, 1, h, scratch.data());
        }
        for (int i = 0; i < N; ++i)
            t[i] = i * 4 * h;
        const double call = best([&] {
            if (K == 1)
                ltisim::lagsim(X, {}, ltisim::MatrixView(A.data(), n, n), B,
                               ltisim::MatrixView(Ad.data(), n, n), Bd, h, u, t, 0.0, x0);
            else
                ltisim::lagsim_pages(X, {}, ltisim::PagesView(A.data(), n, n, K),
                                     ltisim::PagesView(B.data(), n, 1, K),
                                     ltisim::PagesView(Ad.data(), n, n, K),
                                     ltisim::PagesView(Bd.data(), n, 1, K), h, u, t,
                                     ltisim::PagesView::shared(0.0),
                                     ltisim::PagesView(x0.data(), n, 1, K));
        });
        const bool paged = K > 1;
        const ltisim::lag::PairOperands p{A.data(), B.data(), Ad.data(), Bd.data(), paged,
                                          paged,    paged,    paged,     n,         K};
        const int threads = K > 1 ? ltisim::threads_for(0, K, (2.0 * n * n + 32) * (N - 1)) : 1;
        double check[2];
        ltisim::lag::PairCheck r[2];
        for (int host_kind = 0; host_kind < 2; ++host_kind) {
            ltisim::StdHost host(ltisim::Options{}, "lagsim");
            host.call_overhead = host_kind == 0 ? 0.0 : plugin_host;
            check[host_kind] = best([&] {
                r[host_kind] = ltisim::lag::check_pairs(
                    p, h, ltisim::lag::CallWork{N - 1, 4, threads}, host, never);
            });
        }
        char what[64], extra[96];
        std::snprintf(what, sizeof what, "n = %d, N = %d, K = %d", n, N, K);
        std::snprintf(extra, sizeof extra, "pages checked %d / %d of %d", r[0].checked,
                      r[1].checked, r[0].needed);
        row(what, call, check[0], check[1], extra);
    }
}

void odesim_rows()
{
    std::printf("odesim:stepSize (the scan of t and the bound of rho(A)), dt = 0.01\n");
    std::printf("%-34s %11s %9s %7s %9s %7s\n", "", "call us", "C++ us", "share", "plug-in",
                "share");
    const ltisim::Interrupt never;
    struct Case {
        int n, L, K;
    } cases[] = {{1, 11, 1}, {2, 1000, 1}, {16, 1000, 1}, {64, 10000, 1}, {4, 2000, 256}};
    for (const Case c : cases) {
        const int n = c.n, L = c.L, K = c.K;
        Vec A, B(n, 1.0), C(n, 1.0), D(1, 0.0), x0(n, 0.0), t(L), u(L, 1.0),
            y(static_cast<std::size_t>(L) * K);
        for (int k = 0; k < K; ++k) {
            const Vec a = stable(n, k * 0.01);
            A.insert(A.end(), a.begin(), a.end());
        }
        for (int i = 0; i < L; ++i)
            t[i] = i * 0.01;
        const ltisim::MatrixView Bv(B.data(), n, 1), Cv(C.data(), 1, n), Dv(D.data(), 1, 1),
            uv(u.data(), L, 1);
        const double call = best([&] {
            if (K == 1)
                ltisim::odesim(y, {}, ltisim::MatrixView(A.data(), n, n), Bv, Cv, Dv, uv, t, x0);
            else
                ltisim::odesim_pages(y, {}, ltisim::PagesView(A.data(), n, n, K), Bv, Cv, Dv, uv,
                                     t, ltisim::MatrixView(x0.data(), 1, n));
        });
        double check[2];
        for (int host_kind = 0; host_kind < 2; ++host_kind) {
            ltisim::StdHost host(ltisim::Options{}, "odesim");
            host.call_overhead = host_kind == 0 ? 0.0 : plugin_host;
            check[host_kind] = best([&] {
                const ltisim::ode::TimeScan s = ltisim::ode::scan_times(t.data(), L, never);
                ltisim::ode::check_step_size(A.data(), K > 1, n, 1, 1, K, t.data(), L, s.longest,
                                             host, never);
            });
        }
        char what[64];
        std::snprintf(what, sizeof what, "n = %d, L = %d, K = %d", n, L, K);
        row(what, call, check[0], check[1], "");
    }
}

}  // namespace

int main()
{
    lagsim_rows();
    odesim_rows();
    return 0;
}
