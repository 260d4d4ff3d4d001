// SPDX-License-Identifier: BSD-3-Clause
// Golden cases of ensembles: both plug-ins' entry points on three-dimensional
// arguments, pages side by side in vector lanes on the kernels of the set in
// use, beside each page's own two-dimensional call. Every page's bits are
// printed, and whether each equals its own call: the lanes of every set,
// compiler and architecture must give the bits of the single trajectory.
#include <string>
#include <vector>

#include "host/standalone.h"
#include "tests/golden/golden.h"

using namespace ltisim::standalone;

namespace golden {
namespace {

using ltisim::standalone::Array;

// Calls the ensemble and each page alone; prints the ensemble's outputs and
// whether every page is its own call, to the bit.
void compare(Report &r, MexFunction entry, int nlhs, const std::vector<Array> &args, int K)
{
    const CallResult whole = call(entry, nlhs, args);
    show(r, whole);
    if (!whole.ok)
        return;
    bool same = true;
    for (int k = 0; k < K; ++k) {
        std::vector<Array> one;
        for (const Array &a : args)
            one.push_back(page(a, static_cast<std::size_t>(k)));
        const CallResult single = call(entry, nlhs, one);
        for (std::size_t o = 0; o < single.outputs.size() && single.ok; ++o) {
            if (!single.outputs[o])
                continue;
            const std::size_t count = single.outputs[o].numel();
            const double *a = whole.outputs[o].data() + k * count, *b = single.outputs[o].data();
            for (std::size_t i = 0; i < count; ++i)
                same = same && bits(a[i]) == bits(b[i]);
        }
        same = same && single.ok;
    }
    r.text("pages", same ? "each its own call" : "DIFFERENT from their own calls");
}

// odesim: n states (in lanes up to eight, page by page beyond), K pages of
// A, B, u and x0, C and D shared; zoh and foh, with the states.
void odesim_pages(Report &r, Random &rng, MexFunction entry)
{
    for (const int n : {1, 2, 3, 5, 8, 10}) {
        const int m = 2, p = 2, L = 9, K = 7;
        for (const int method : {0, 1}) {
            r.begin("ensemble.odesim/n" + std::to_string(n) + (method != 0 ? "-foh" : "-zoh"));
            Vec A = rng.vec(static_cast<std::size_t>(n) * n * K);
            for (int k = 0; k < K; ++k)
                for (int i = 0; i < n; ++i)
                    A[static_cast<std::size_t>(k) * n * n + i + static_cast<std::size_t>(i) * n] -=
                        2.0;
            Vec t(L);
            for (int i = 1; i < L; ++i)
                t[i] = t[i - 1] + rng.uniform(0.0, 0.3);
            const std::vector<Array> args{
                stack(n, n, K, A),
                stack(n, m, K, rng.vec(static_cast<std::size_t>(n) * m * K)),
                stack(p, n, 0, rng.vec(static_cast<std::size_t>(p) * n)),
                stack(p, m, 0, rng.vec(static_cast<std::size_t>(p) * m)),
                stack(L, m, K, rng.vec(static_cast<std::size_t>(L) * m * K)),
                matrix(L, 1, t),
                stack(1, n, K, rng.vec(static_cast<std::size_t>(n) * K)),
                scalar(method)};
            compare(r, entry, 2, args, K);
        }
    }
}

// lagsim: K pages of A, B, Ad, Bd, u and x0 on a grid with remainders, a
// delay per page (three values, so that pages share plans), and the
// recurrence.
void lagsim_pages(Report &r, Random &rng, MexFunction entry)
{
    for (const int n : {1, 2, 4, 9}) {
        const int N = 12, K = 6;
        const std::size_t nn = static_cast<std::size_t>(n) * n;
        Vec A = rng.vec(nn * K), Ad = rng.vec(nn * K, -0.4, 0.4);
        Vec t(N);
        for (int i = 1; i < N; ++i)
            t[i] = t[i - 1] + rng.uniform(0.05, 0.4);
        const double choices[] = {0.0, 0.3, t[N - 1] / 2};
        Vec taus(K);
        for (double &tau : taus)
            tau = choices[rng.below(3)];
        const std::vector<Array> args{stack(n, n, K, A),
                                      stack(n, 1, K, rng.vec(static_cast<std::size_t>(n) * K)),
                                      stack(n, n, K, Ad),
                                      stack(n, 1, K, rng.vec(static_cast<std::size_t>(n) * K)),
                                      scalar(0.125),
                                      stack(1, N, K, rng.vec(static_cast<std::size_t>(N) * K)),
                                      matrix(1, N, t),
                                      stack(1, 1, K, taus),
                                      stack(n, 1, K, rng.vec(static_cast<std::size_t>(n) * K))};
        r.begin("ensemble.lagsim/n" + std::to_string(n));
        compare(r, entry, 2, args, K);
        r.begin("ensemble.lagsim-recurrence/n" + std::to_string(n));
        compare(r, entry, 1,
                {args[0], args[1], args[2], args[3], args[5], args[8]}, K);
    }
}

}  // namespace

void ensemble_cases(Report &r, const Entries &e)
{
    run_groups(r, e.odesim, {{odesim_pages, 0xE45E4B1E}});
    run_groups(r, e.lagsim, {{lagsim_pages, 0x9A6E5}});
}

}  // namespace golden
