// SPDX-License-Identifier: BSD-3-Clause
// One call of the exact simulator: the checks, in the order of the
// arguments, then the plan object runs it (simulate/plan.h), in memory
// whose size follows from the arguments alone.
#include "simulate/call.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/checks.h"
#include "common/guard.h"
#include "simulate/grid.h"
#include "simulate/kernels.h"
#include "simulate/plan.h"

namespace ltisim::sim {
namespace {

using ltisim::checks::fail;
using ltisim::checks::Message;
using ltisim::checks::Number;

const ltisim::checks::Context checks{"ltisim"};

enum { argA, argB, argC, argD, argU, argT, argX0, argTin, argTout, argMethod, argTs, count };
constexpr const char *names[count] = {"A",  "B",          "C",           "D",      "u", "t",
                                      "x0", "InputDelay", "OutputDelay", "method", "Ts"};

using ull = unsigned long long;

// Values of a page: rows x cols per page.
std::size_t per_page(const ltisim::Argument &a) { return a.rows * a.cols; }

void finite(const ltisim::Argument &a, int arg)
{
    const std::size_t each = per_page(a), pages = a.paged ? a.pages : 1;
    for (std::size_t k = 0; k < pages; ++k)
        for (std::size_t e = 0; e < each; ++e) {
            const double v = a.data[k * each + e];
            if (v >= -DBL_MAX && v <= DBL_MAX)
                continue;
            if (a.paged)
                fail(checks, "value",
                     Message("argument %d (%s) must be finite: %s(%llu,%llu,%llu) = %s", arg + 1,
                             names[arg], names[arg], static_cast<ull>(e % a.rows + 1),
                             static_cast<ull>(e / a.rows + 1), static_cast<ull>(k + 1),
                             Number(v).text));
            fail(checks, "value",
                 Message("argument %d (%s) must be finite: %s(%llu,%llu) = %s", arg + 1, names[arg],
                         names[arg], static_cast<ull>(e % a.rows + 1),
                         static_cast<ull>(e / a.rows + 1), Number(v).text));
        }
}

// Delays: finite and not negative; whole samples in discrete time.
void delays(const ltisim::Argument &a, int arg, bool discrete)
{
    const std::size_t values = per_page(a) * (a.paged ? a.pages : 1);
    for (std::size_t e = 0; e < values; ++e) {
        const double d = a.data[e];
        if (!(d >= 0.0 && d <= DBL_MAX))
            fail(checks, "value",
                 Message("argument %d (%s) must be finite and not negative: %s(%llu) = %s", arg + 1,
                         names[arg], names[arg], static_cast<ull>(e + 1), Number(d).text));
        if (discrete && d != std::floor(d))
            fail(checks, "value",
                 Message("argument %d (%s) of a discrete-time model must be whole samples: "
                         "%s(%llu) = %s",
                         arg + 1, names[arg], names[arg], static_cast<ull>(e + 1), Number(d).text));
    }
}

void shape(bool ok, int arg, const char *expected, const ltisim::Argument &a)
{
    if (!ok)
        fail(checks, "size",
             Message("argument %d (%s) must be %s: %llu x %llu given", arg + 1, names[arg],
                     expected, static_cast<ull>(a.rows), static_cast<ull>(a.cols)));
}

void checked(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host)
{
    ltisim::checks::settings(host, checks);
    if (nrhs != count)
        fail(checks, "arguments",
             Message("expected 11 arguments (A, B, C, D, u, t, x0, InputDelay, OutputDelay, "
                     "method, Ts), but %d were given",
                     nrhs));
    if (nlhs > 2)
        fail(checks, "outputs",
             Message("gives at most 2 outputs (y, x), but %d were requested", nlhs));
    for (int i = 0; i < count; ++i)
        ltisim::checks::readable(checks, args[i], i + 1, names[i],
                                 i != argT && i != argMethod && i != argTs);
    const ltisim::checks::PageCount pages = ltisim::checks::page_count(checks, args, count, names);

    const ltisim::Argument &A = args[argA], &B = args[argB], &C = args[argC], &D = args[argD],
                           &u = args[argU], &t = args[argT], &x0 = args[argX0], &tin = args[argTin],
                           &tout = args[argTout];
    char expected[160];
    const auto say = [&](const char *format, auto... values) {
        std::snprintf(expected, sizeof expected, format, values...);
        return expected;
    };
    const ull n = A.rows;
    shape(A.cols == n, argA, "square", A);
    shape(B.rows == n, argB, say("n x m with n = %llu (the rows of A)", n), B);
    const ull m = B.cols;
    shape(C.cols == n, argC, say("p x n with n = %llu (the columns of A)", n), C);
    const ull p = C.rows;
    shape(D.rows == p && D.cols == m, argD,
          say("p x m = %llu x %llu (the rows of C by the columns of B)", p, m), D);
    shape(t.rows == 1 || t.cols == 1 || per_page(t) == 0, argT, "a vector of sample times", t);
    const ull L = per_page(t);
    shape(u.rows == L && u.cols == m, argU,
          say("L x m = %llu x %llu (the times of t by the columns of B)", L, m), u);
    shape(per_page(x0) == n || per_page(x0) == 0, argX0,
          say("a vector of n = %llu values (the rows of A), or empty for zeros", n), x0);
    shape(per_page(tin) <= 1 || per_page(tin) == m, argTin,
          say("empty, a scalar or a vector of m = %llu values (the columns of B)", m), tin);
    shape(per_page(tout) <= 1 || per_page(tout) == p, argTout,
          say("empty, a scalar or a vector of p = %llu values (the rows of C)", p), tout);
    shape(per_page(args[argMethod]) == 1, argMethod, "a scalar, 0 (zoh) or 1 (foh)",
          args[argMethod]);
    shape(per_page(args[argTs]) == 1, argTs,
          "a scalar, 0 (continuous time) or the sample time of a discrete-time model", args[argTs]);

    const double method = args[argMethod].data[0], Ts = args[argTs].data[0];
    if (method != 0.0 && method != 1.0)
        fail(checks, "value",
             Message("argument 10 (method) must be 0 (zoh) or 1 (foh): %s given",
                     Number(method).text));
    if (!(Ts >= 0.0 && Ts <= DBL_MAX))
        fail(checks, "value",
             Message("argument 11 (Ts) must be 0 (continuous time) or a positive finite sample "
                     "time: %s given",
                     Number(Ts).text));
    const bool discrete = Ts > 0.0;
    for (ull k = 0; k < L; ++k) {
        const double tk = t.data[k];
        if (!(tk >= -DBL_MAX && tk <= DBL_MAX))
            fail(checks, "value",
                 Message("argument 6 (t) must be finite: t(%llu) = %s", k + 1, Number(tk).text));
        if (k > 0 && tk < t.data[k - 1])
            fail(checks, "value",
                 Message("argument 6 (t) must be non-decreasing: t(%llu) = %s comes after "
                         "t(%llu) = %s",
                         k + 1, Number(tk).text, k, Number(t.data[k - 1]).text));
    }
    if (!discrete) {
        finite(A, argA);
        finite(B, argB);
    }
    delays(tin, argTin, discrete);
    delays(tout, argTout, discrete);

    Problem problem;
    problem.A = A.data;
    problem.B = B.data;
    problem.C = C.data;
    problem.D = D.data;
    problem.u = u.data;
    problem.t = t.data;
    problem.x0 = per_page(x0) != 0 ? x0.data : nullptr;
    problem.tin = tin.data;
    problem.tin_count = static_cast<int>(per_page(tin));
    problem.tout = tout.data;
    problem.tout_count = static_cast<int>(per_page(tout));
    problem.n = static_cast<int>(n);
    problem.m = static_cast<int>(m);
    problem.p = static_cast<int>(p);
    problem.L = static_cast<std::ptrdiff_t>(L);
    problem.foh = method == 1.0;
    problem.discrete = discrete;

    // A delay longer than the whole grid: said once per argument.
    const double span = L > 0 ? t.data[L - 1] - t.data[0] : 0.0;
    const double last = discrete ? static_cast<double>(L) - 1.0 : span;
    const auto longer = [&](const ltisim::Argument &a, int arg, const char *what) {
        const std::size_t values = per_page(a) * (a.paged ? a.pages : 1);
        for (std::size_t e = 0; e < values; ++e)
            if (L > 0 && a.data[e] > last) {
                ltisim::checks::warn(
                    host, checks, "delay",
                    "%s(%llu) = %s is longer than the whole grid (%s %s): %s", names[arg],
                    static_cast<ull>(e + 1), Number(a.data[e]).text, Number(last).text,
                    discrete ? "samples after the first" : "from t(1) to t(L)", what);
                return;
            }
    };
    longer(tin, argTin, "that input never acts");
    longer(tout, argTout, "that output is zero throughout");

    const int K = pages.K;
    const bool keep_states = nlhs == 2;
    double *y =
        ltisim::checks::output(host, checks, 0, L, p, static_cast<std::size_t>(K), "the output y");
    double *x = keep_states ? ltisim::checks::output(host, checks, 1, L, n,
                                                     static_cast<std::size_t>(K), "the output x")
                            : nullptr;
    if (!pages.paged) {
        Simulation simulation(problem, host.interrupt);
        simulation.run(ltisim::checks::take(host, checks, simulation.bytes(),
                                            "the transition pairs and the walk"),
                       y, x);
        return;
    }
    Ensemble ensemble(
        problem,
        Paging{A.paged, B.paged, C.paged, D.paged, u.paged, x0.paged, tin.paged, tout.paged}, K,
        host);
    const ltisim::checks::ThreadBlocks blocks =
        ltisim::checks::take_threads(host, checks, ensemble.thread_bytes(), ensemble.threads(),
                                     "the transition pairs and the walk");
    ensemble.run(blocks, y, x);
}

}  // namespace

void call(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host)
{
    ltisim::guarded("ltisim", [&] { checked(nlhs, nrhs, args, host); });
}

}  // namespace ltisim::sim
