// SPDX-License-Identifier: BSD-3-Clause
// Fuzz target: lagsim's entry point, on calls decoded by fuzz/lagsim_calls.h.
//
// Every call is checked for what any call must respect (fuzz/fuzz_call.h).
// A call whose arguments have the classes and shapes lagsim takes is also
// judged from its values, as `help lagsim` states the rules (a positive finite
// base step, finite non-decreasing times, a delay of zero or more that some
// sample time reaches, a grid that starts no later than the first shifted
// time, at most 2^24 whole steps in an interval, tables within 2 GiB): a
// valid call refused, or an invalid one accepted, is a fault. Every call
// accepted is compared bit for bit (NaN as NaN) with the independent
// re-derivations of tests/reference/lagsim.h: the propagation over the
// sample times or over the merged grid, built there from the merge rule, or
// the two-stage recurrence.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/lagsim_calls.h"
#include "lagsim/entry.h"
#include "ltisim/lagsim_routines.h"
#include "tests/reference/lagsim.h"

using namespace ltisim::standalone;

namespace {

using fuzzcall::expect_same;
using fuzzcall::fault;
using fuzzcall::faultf;
using fuzzcall::real_double;
using ltisim::standalone::Array;
using Vec = std::vector<double>;

constexpr int max_states = 46340;
constexpr double max_steps = 16777216.0;    // whole base steps in one interval
constexpr double max_bytes = 2147483648.0;  // working memory of a call
// Accepted calls whose tables take more products than this (about 2^24 steps
// of one state) are not run: they would hold the fuzzer up for seconds.
constexpr double max_chain_work = 33554432.0;  // 2^25

// lagsim's count of samples: the rows, or the columns when there is one row.
std::size_t samples_of(const Array &a) { return a.rows() == 1 ? a.cols() : a.rows(); }

bool is_vector(const Array &a, std::size_t n)
{
    return a.numel() == n && (a.rows() == 1 || a.cols() == 1 || n == 0);
}

// The first count values of a double array.
Vec first(const Array &a, std::size_t count)
{
    const double *p = a.data();
    return count == 0 ? Vec() : Vec(p, p + count);
}

// ---- The nine-argument form ------------------------------------------------

// The grid of the call as lagsim reads it; the plant (copied only for a
// call that was accepted, as large n make it costly) in matrices().
struct Delayed {
    int n = 0, N = 0;
    Vec u, t;
    double h = 0.0, tau = 0.0;
    Vec A, B, Ad, Bd, x0;
    void matrices(const std::vector<Array> &args)
    {
        const std::size_t nn = static_cast<std::size_t>(n) * n;
        A = first(args[0], nn);
        B = first(args[1], n);
        Ad = first(args[2], nn);
        Bd = first(args[3], n);
        x0 = first(args[8], n);
    }
};

std::optional<Delayed> delayed_view(const std::vector<Array> &args)
{
    if (args.size() != 9)
        return std::nullopt;
    for (const Array &a : args)
        if (!real_double(a))
            return std::nullopt;
    const Array &A = args[0], &B = args[1], &Ad = args[2], &Bd = args[3], &h = args[4],
                &u = args[5], &t = args[6], &tau = args[7], &x0 = args[8];
    const std::size_t n = A.rows(), N = samples_of(t);
    if (A.cols() != n || n > max_states || !is_vector(B, n) || Ad.rows() != n || Ad.cols() != n ||
        !is_vector(Bd, n) || !is_vector(x0, n) || h.numel() == 0 || tau.numel() == 0 ||
        t.numel() < N || u.numel() < N || N > INT_MAX / 2)
        return std::nullopt;
    Delayed d;
    d.n = static_cast<int>(n);
    d.N = static_cast<int>(N);
    d.u = first(u, N);
    d.t = first(t, N);
    d.h = h.data()[0];
    d.tau = tau.data()[0];
    return d;
}

enum class Verdict { accept, refuse, either };

struct Judgement {
    Verdict verdict = Verdict::either;
    const char *why = "";
    double chain_work = 0.0;  // products of the tables: largest count times n^3
    double steps = 0.0;       // sum over the intervals of their whole-step counts
};

Judgement judge(const Delayed &d)
{
    Judgement j;
    auto refuse = [&j](const char *why) {
        j.verdict = Verdict::refuse;
        j.why = why;
        return j;
    };
    if (!(d.h > 0.0 && d.h <= DBL_MAX))
        return refuse("the base step is not positive and finite");
    for (int i = 0; i < d.N; ++i)
        if (!std::isfinite(d.t[i]) || (i > 0 && d.t[i] < d.t[i - 1]))
            return refuse("the sample times are not finite and non-decreasing");
    if (d.tau != d.tau || d.tau < 0.0)
        return refuse("the delay is negative or NaN");
    Vec grid = d.t;
    if (d.tau != 0.0) {
        ref::MergedGrid m = ref::merged_grid(d.t, d.u, d.tau);
        if (m.first == d.N)
            return refuse("no sample time reaches the delay");
        if (d.t[0] - (d.t[m.first] - d.tau) > ref::merge_tolerance)
            return refuse("the grid starts after the first shifted time");
        grid = std::move(m.time);
    }
    std::vector<int> counts;
    for (std::size_t i = 0; i + 1 < grid.size(); ++i) {
        const double q = (grid[i + 1] - grid[i]) / d.h;
        if (!(q > -1.0 && q < 2147483648.0))
            return refuse("an interval has no whole-step count in the int range");
        if (std::trunc(q) > max_steps)
            return refuse("an interval takes more than 2^24 whole steps");
        counts.push_back(static_cast<int>(q));
        j.steps += counts.back();
    }
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    const double n = d.n, D = static_cast<double>(counts.size());
    const double kmax = counts.empty() ? 0.0 : counts.back();
    // A table entry takes at least n^2 + n doubles, at most (n + 3) (n + 1)
    // with rows padded to a multiple of four; two more while the chain
    // passes counts it does not keep; some vectors of n; the plan.
    const double least = D * (n * n + n) * 8;
    const double most = (D + 2) * (n + 3) * (n + 1) * 8 + 64 * (n + 4) * 8 +
                        64.0 * static_cast<double>(grid.size()) + 65536;
    if (least > max_bytes)
        return refuse("the tables take more than 2 GiB");
    j.verdict = most < max_bytes / 2 ? Verdict::accept : Verdict::either;
    j.chain_work = kmax * std::max(1.0, n * n * n);
    return j;
}

void compare_delayed(const Delayed &d, const ltisim::standalone::CallResult &r, int nlhs)
{
    // Short grids of few steps go through the reference that walks the
    // chain again for every interval; the others through the one that builds
    // the tables once.
    Vec X, U;
    double walk = 0.0;
    for (int i = 0; i + 1 < d.N; ++i)
        walk += std::trunc((d.t[i + 1] - d.t[i]) / d.h) * std::max(1, d.n * d.n * d.n);
    if (d.tau == 0.0 && walk < 20000) {
        X = ref::propagate(d.A, d.B, d.Ad, d.Bd, d.u, d.h, d.t, d.x0, d.n);
        U = d.u;
    } else {
        ref::DelayedCall c =
            ref::delayed_call(d.A, d.B, d.Ad, d.Bd, d.h, d.u, d.t, d.tau, d.x0, d.n);
        X = std::move(c.X);
        U = std::move(c.U);
    }
    expect_same("X", r.outputs[0].data(), X, r.outputs[0].numel());
    if (nlhs >= 2)
        expect_same("U", r.outputs[1].data(), U, r.outputs[1].numel());
}

// ---- The two-stage recurrence ----------------------------------------------

struct Recurrence {
    int n = 0, N = 0;
    Vec A1, B1, A2, B2, u, x0;
};

std::optional<Recurrence> recurrence_view(const std::vector<Array> &args)
{
    if (args.size() < 6 || args.size() == 9)
        return std::nullopt;
    for (int i = 0; i < 6; ++i)
        if (!real_double(args[i]))
            return std::nullopt;
    const Array &A1 = args[0], &B1 = args[1], &A2 = args[2], &B2 = args[3], &u = args[4],
                &x0 = args[5];
    const std::size_t n = A1.rows(), N = samples_of(u);
    if (A1.cols() != n || n > max_states || !is_vector(B1, n) || A2.rows() != n || A2.cols() != n ||
        !is_vector(B2, n) || u.numel() < N || N > INT_MAX / 2 || !is_vector(x0, n))
        return std::nullopt;
    Recurrence c;
    c.n = static_cast<int>(n);
    c.N = static_cast<int>(N);
    c.A1 = first(A1, n * n);
    c.B1 = first(B1, n);
    c.A2 = first(A2, n * n);
    c.B2 = first(B2, n);
    c.u = first(u, N);
    c.x0 = first(x0, n);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzcall::Bytes in(data, size);
    const lagcalls::Call call = lagcalls::decode(in);
    const std::vector<Array> &args = call.args;
    // Three dimensions: an ensemble, each page of which is a call.
    fuzzcall::Ensemble ensemble;
    const bool nine_arguments = args.size() == 9;
    if (args.size() >= 6 &&
        fuzzcall::ensemble_of(args, nine_arguments ? 9 : 6,
                              nine_arguments ? "1111010s1" : "111111", ensemble)) {
        fuzzcall::check_ensemble(ltisim::lag::mexFunction, call.nlhs, args, ensemble);
        return 0;
    }

    // What the call must do, when its classes and shapes are lagsim's.
    std::optional<Delayed> delayed;
    std::optional<Recurrence> recurrence;
    Judgement j;
    if (call.nlhs <= 2) {
        delayed = delayed_view(args);
        recurrence = recurrence_view(args);
        if (delayed)
            j = judge(*delayed);
        else if (recurrence && call.nlhs <= 1)
            j.verdict = Verdict::accept;
        else if (recurrence)
            j = {Verdict::refuse, "two outputs of the recurrence, which gives one"};
        if (j.verdict != Verdict::refuse && j.chain_work > max_chain_work)
            return 0;
    }

    const ltisim::standalone::CallResult r =
        fuzzcall::checked_call(ltisim::lag::mexFunction, call.nlhs, args);
    if (j.verdict == Verdict::accept && !r.ok)
        faultf("refused a valid call: %s", r.error.c_str());
    if (j.verdict == Verdict::refuse && r.ok)
        faultf("accepted a call it must refuse: %s", j.why);
    if (!r.ok)
        return 0;

    // Shapes: X is n x N; U, when asked for in the delayed form, N x 1.
    const bool nine = args.size() == 9;
    const Array &samples = args[nine ? 6 : 4];
    const std::size_t n = args[0].rows();
    const std::size_t N = samples_of(samples);
    if (r.outputs[0].rows() != n || r.outputs[0].cols() != N)
        fault("X has the wrong shape");
    if (nine && call.nlhs >= 2 &&
        (!r.outputs[1] || r.outputs[1].rows() != N || r.outputs[1].cols() != 1))
        fault("U missing or of the wrong shape");
    if (!nine && r.unfreed != 0)
        fault("the recurrence left scratch behind");

    // The numbers.
    if (delayed) {
        delayed->matrices(args);
        compare_delayed(*delayed, r, call.nlhs);
    } else if (recurrence) {
        const Recurrence &c = *recurrence;
        expect_same("X", r.outputs[0].data(),
                    ref::recurrence(c.A1, c.B1, c.A2, c.B2, c.u, c.x0, c.n), r.outputs[0].numel());
    } else {
        fault("accepted a call whose classes or shapes are not lagsim's");
    }
    return 0;
}
