// SPDX-License-Identifier: BSD-3-Clause
// Shows that the per-sample loops allocate nothing: each simulation runs on
// the grid of bench/system.h at two lengths, N and 16 N, and the heap blocks
// that one call takes are counted twice over:
//   - host blocks (mxCalloc, mxMalloc), as the standalone host's Scope counts them;
//   - every malloc, calloc and realloc of the whole process during the call
//     (glibc builds without a sanitizer: these three are interposed here and
//     forwarded to glibc's own), which also catches any allocation that does
//     not go through the host.
// A loop that allocated per sample would take more blocks at 16 N than at N.
// The C++ API's calls, into the caller's memory, are counted in bytes too:
// those whose working memory does not depend on N (odesim, lagsim's
// recurrence) must take as many bytes at 16 N as at N, which a copy of any
// argument would break; and a short call (n = 2, L = 2) of either simulator
// must take no heap block at all.
// Exit status 1 when any count grows with N, 0 otherwise; times nothing.
//
// `alloc_check --grid N` runs every case once at N samples and counts
// nothing: run under valgrind at two lengths, the heap totals it reports must
// be equal (the program's own set-up allocates as many blocks at every N).
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/system.h"
#include "host/standalone.h"
#include "lagsim/entry.h"
#include "ltisim/lagsim.h"
#include "ltisim/lagsim_routines.h"
#include "ltisim/odesim.h"
#include "ltisim/odesim_routines.h"
#include "odesim/entry.h"

using namespace ltisim::standalone;

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define LTISIM_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LTISIM_BENCH_SANITIZED 1
#endif

namespace {
std::atomic<std::size_t> heap_calls{0}, heap_bytes{0};
}  // namespace

#if defined(__GLIBC__) && !defined(LTISIM_BENCH_SANITIZED)
#define LTISIM_BENCH_COUNTS_HEAP 1
namespace {
void counted(std::size_t bytes)
{
    heap_calls.fetch_add(1, std::memory_order_relaxed);
    heap_bytes.fetch_add(bytes, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *ptr, std::size_t size);
void __libc_free(void *ptr);

void *malloc(std::size_t size) noexcept
{
    counted(size);
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size) noexcept
{
    counted(count * size);
    return __libc_calloc(count, size);
}
void *realloc(void *ptr, std::size_t size) noexcept
{
    counted(size);
    return __libc_realloc(ptr, size);
}
void free(void *ptr) noexcept { __libc_free(ptr); }
}
#endif

namespace {

constexpr int n = 4;
constexpr int short_grid = 1000;
constexpr int long_grid = 16 * short_grid;
constexpr double base_step = bench::sample_step / 16.0;

struct Count {
    std::size_t host = 0;   // host blocks: mxCalloc, mxMalloc
    std::size_t heap = 0;   // malloc, calloc and realloc calls
    std::size_t bytes = 0;  // the bytes they asked for
};

// Runs `body` in a fresh Scope and counts what it takes; the Scope then
// reclaims it all, as the host does at the end of a call.
Count count(const std::function<void()> &body)
{
    ltisim::standalone::Scope scope;
    const std::size_t calls = heap_calls.load(), bytes = heap_bytes.load();
    body();
    return {scope.taken(), heap_calls.load() - calls, heap_bytes.load() - bytes};
}

// A mexFunction called as a host calls it, its outputs reclaimed by the Scope.
Count count_entry(ltisim::standalone::MexFunction entry, int nlhs,
                  const std::vector<ltisim::standalone::Array> &args)
{
    std::vector<const mxArray *> prhs;
    for (const ltisim::standalone::Array &a : args)
        prhs.push_back(a.get());
    mxArray *plhs[2] = {nullptr, nullptr};
    return count([&] { entry(nlhs, plhs, static_cast<int>(prhs.size()), prhs.data()); });
}

using Case = std::function<Count(int N)>;

Count odesim_sweep(int N, int method)
{
    const bench::System s = bench::make_system(n, 1, 1, N);
    std::vector<double> y(N), work(ltisim::ode::work_doubles(n, 1, 1));
    const ltisim::ode::rkwork w = ltisim::ode::carve_work(work.data(), n, 1, 1);
    return count([&] {
        ltisim::ode::rksweep(s.A.data(), s.B.data(), s.C.data(), s.D.data(), s.u.data(), s.t.data(),
                             s.x0.data(), n, 1, 1, N, method, y.data(), w);
    });
}

Count odesim_entry(int N, int method)
{
    const bench::System s = bench::make_system(n, 1, 1, N);
    return count_entry(
        ltisim::ode::mexFunction, 1,
        {ltisim::standalone::matrix(n, n, s.A), ltisim::standalone::matrix(n, 1, s.B),
         ltisim::standalone::matrix(1, n, s.C), ltisim::standalone::matrix(1, 1, s.D),
         ltisim::standalone::matrix(N, 1, s.u), ltisim::standalone::matrix(N, 1, s.t),
         ltisim::standalone::matrix(1, n, s.x0), ltisim::standalone::scalar(method)});
}

std::vector<double> discrete_pair(const bench::System &s, std::vector<double> &Bd)
{
    std::vector<double> Ad(n * n);
    Bd.assign(n, 0.0);
    ltisim::standalone::Scope scope;
    ltisim::lag::c2d_det(Ad.data(), Bd.data(), s.A.data(), s.B.data(), &base_step, n, 1);
    return Ad;
}

Count lagsim_rk4(int N)
{
    const bench::System s = bench::make_system(n, 1, 1, N);
    std::vector<double> Bd;
    const std::vector<double> Ad = discrete_pair(s, Bd);
    std::vector<double> X(static_cast<std::size_t>(n) * N);
    return count([&] {
        ltisim::lag::rk4(X.data(), s.A.data(), s.B.data(), Ad.data(), Bd.data(), s.u.data(),
                         base_step, s.t.data(), s.x0.data(), n, N);
    });
}

Count lagsim_entry(int N, double tau)
{
    const bench::System s = bench::make_system(n, 1, 1, N);
    std::vector<double> Bd;
    const std::vector<double> Ad = discrete_pair(s, Bd);
    return count_entry(ltisim::lag::mexFunction, 2,
                       {ltisim::standalone::matrix(n, n, s.A),
                        ltisim::standalone::matrix(n, 1, s.B), ltisim::standalone::matrix(n, n, Ad),
                        ltisim::standalone::matrix(n, 1, Bd), ltisim::standalone::scalar(base_step),
                        ltisim::standalone::matrix(N, 1, s.u),
                        ltisim::standalone::matrix(N, 1, s.t), ltisim::standalone::scalar(tau),
                        ltisim::standalone::matrix(n, 1, s.x0)});
}

Count lagsim_recurrence(int N)
{
    const bench::System s = bench::make_system(n, 1, 1, N);
    std::vector<double> Bd;
    const std::vector<double> Ad = discrete_pair(s, Bd);
    return count_entry(ltisim::lag::mexFunction, 1,
                       {ltisim::standalone::matrix(n, n, Ad), ltisim::standalone::matrix(n, 1, Bd),
                        ltisim::standalone::matrix(n, n, Ad), ltisim::standalone::matrix(n, 1, Bd),
                        ltisim::standalone::matrix(N, 1, s.u),
                        ltisim::standalone::matrix(n, 1, s.x0)});
}

// The C++ API into the caller's memory, on the grid of N samples or on the
// short call of two states and two samples.
Count odesim_api(int N, int states = n)
{
    const bench::System s = bench::make_system(states, 1, 1, N);
    std::vector<double> y(N);
    return count([&] {
        ltisim::odesim(y, {}, {s.A.data(), s.A.size() / states, static_cast<std::size_t>(states)},
                       s.B, ltisim::MatrixView::row(s.C), {s.D.data(), 1, 1}, s.u, s.t, s.x0,
                       ltisim::Hold::foh);
    });
}

Count lagsim_api(int N, double tau, int states = n)
{
    const bench::System s = bench::make_system(states, 1, 1, N);
    const std::size_t square = static_cast<std::size_t>(states);
    std::vector<double> Ad(square * square), Bd(square), X(square * N);
    {
        ltisim::standalone::Scope scope;
        ltisim::lag::c2d_det(Ad.data(), Bd.data(), s.A.data(), s.B.data(), &base_step, states, 1);
    }
    return count([&] {
        ltisim::lagsim(X, {}, {s.A.data(), square, square}, s.B, {Ad.data(), square, square}, Bd,
                       base_step, s.u, s.t, tau, s.x0);
    });
}

Count lagsim_recurrence_api(int N)
{
    const bench::System s = bench::make_system(n, 1, 1, N);
    std::vector<double> Bd;
    const std::vector<double> Ad = discrete_pair(s, Bd);
    std::vector<double> X(static_cast<std::size_t>(n) * N);
    const ltisim::MatrixView A{Ad.data(), n, n};
    return count([&] { ltisim::lagsim_recurrence(X, A, Bd, A, Bd, s.u, s.x0); });
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::pair<std::string, Case>> cases{
        {"odesim rksweep zoh", [](int N) { return odesim_sweep(N, 0); }},
        {"odesim rksweep foh", [](int N) { return odesim_sweep(N, 1); }},
        {"odesim entry zoh", [](int N) { return odesim_entry(N, 0); }},
        {"odesim entry foh", [](int N) { return odesim_entry(N, 1); }},
        {"lagsim rk4", lagsim_rk4},
        {"lagsim entry tau = 0", [](int N) { return lagsim_entry(N, 0.0); }},
        {"lagsim entry tau = 0.3", [](int N) { return lagsim_entry(N, 0.3); }},
        {"lagsim entry, recurrence", lagsim_recurrence},
        {"odesim API", [](int N) { return odesim_api(N); }},
        {"lagsim API tau = 0.3", [](int N) { return lagsim_api(N, 0.3); }},
        {"lagsim API, recurrence", lagsim_recurrence_api},
    };
    // Cases whose working memory does not depend on N.
    const auto fixed_memory = [](const std::string &name) {
        return name == "odesim API" || name == "lagsim API, recurrence";
    };
    if (argc == 3 && std::string(argv[1]) == "--grid") {
        const int N = std::atoi(argv[2]);
        for (const auto &[name, run] : cases)
            run(N);
        std::printf("ran every case once at N = %d\n", N);
        return 0;
    }
#if defined(LTISIM_BENCH_COUNTS_HEAP)
    const char *heap_note = "";
#else
    const char *heap_note = " (not counted on this build)";
#endif
    std::printf("Heap blocks one call takes, n = %d states, at N = %d and N = %d samples\n", n,
                short_grid, long_grid);
    std::printf("%-24s %9s %9s  %9s %9s  %10s %10s  %s\n", "", "host", "", "malloc etc", "",
                "bytes", "", heap_note);
    std::printf("%-24s %9d %9d  %9d %9d  %10d %10d\n", "call", short_grid, long_grid, short_grid,
                long_grid, short_grid, long_grid);
    bool bad = false;
    for (const auto &[name, run] : cases) {
        const Count a = run(short_grid), b = run(long_grid);
        const bool grows = b.host > a.host || b.heap > a.heap;
        const bool more_bytes = fixed_memory(name) && b.bytes != a.bytes;
        bad = bad || grows || more_bytes;
        std::printf("%-24s %9zu %9zu  %9zu %9zu  %10zu %10zu  %s\n", name.c_str(), a.host, b.host,
                    a.heap, b.heap, a.bytes, b.bytes,
                    grows        ? "GROWS WITH N"
                    : more_bytes ? "BYTES GROW WITH N"
                                 : "same");
    }
    const Count odesim_short = odesim_api(2, 2), lagsim_short = lagsim_api(2, 0.0, 2);
    const bool short_heap = odesim_short.heap != 0 || lagsim_short.heap != 0;
    bad = bad || short_heap;
    std::printf("Short API calls (n = 2, L = 2): odesim %zu heap blocks, lagsim %zu%s\n",
                odesim_short.heap, lagsim_short.heap, short_heap ? ": SHOULD BE NONE" : "");
    std::printf(bad ? "Some call allocates more than it should.\n"
                    : "No count grows with N and no argument is copied: the per-sample loops "
                      "allocate nothing.\n");
    return bad ? 1 : 0;
}
