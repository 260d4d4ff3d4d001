// SPDX-License-Identifier: BSD-3-Clause
// One call of odesim: the six shape tests with their fixed messages, in their
// fixed order; then the checks of our own; then the plan object runs it
// (odesim/plan.h).
#include "odesim/call.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/checks.h"
#include "common/guard.h"
#include "odesim/plan.h"
#include "odesim/step_check.h"

namespace ltisim::ode {
namespace {

using ltisim::checks::fail;
using ltisim::checks::Message;
using ltisim::checks::raise;

const ltisim::checks::Context checks{"odesim"};

enum { argA, argB, argC, argD, argU, argT, argX0, argMethod };
constexpr const char *names[8] = {"A", "B", "C", "D", "u", "t", "x0", "method"};

// Elements the kernel can address with its 32-bit column offsets.
constexpr std::uint64_t max_elements = 0xFFFFFFFFu;

// Row and column counts as the shape tests compare them: narrowed to int.
int narrow(std::size_t count) { return static_cast<int>(count); }

void addressable(int arg, int rows, int cols)
{
    const std::uint64_t elements =
        static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
    if (elements > max_elements)
        fail(checks, "size",
             Message("argument %d (%s) is too large: %d x %d = %llu elements given, at most %llu",
                     arg + 1, names[arg], rows, cols, static_cast<unsigned long long>(elements),
                     static_cast<unsigned long long>(max_elements)));
}

void output_fits(const char *name, int rows, int cols, const char *what)
{
    const std::uint64_t elements =
        static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
    if (elements > max_elements)
        fail(checks, "size",
             Message("the output %s would be too large: %d x %d (%s) = %llu elements, at most %llu",
                     name, rows, cols, what, static_cast<unsigned long long>(elements),
                     static_cast<unsigned long long>(max_elements)));
}

// The method's value truncated toward zero decides: 0 selects zoh, anything
// else foh. NaN and values beyond the int range have no conversion; they
// select foh like every other value of magnitude 1 or more.
int method_of(double value)
{
    if (std::isnan(value))
        return 1;
    return value > -1.0 && value < 1.0 ? 0 : 1;
}

// ---- Warnings: calls that run, but probably not as meant -------------------
// Each kind at most once per call; each can be silenced by its identifier.

// A method value other than 0 or 1: what it was read as.
void warn_method(ltisim::CallHost &host, double value, int method)
{
    if (value == 0.0 || value == 1.0)
        return;
    ltisim::checks::warn(host, checks, "method",
                         "method = %s is read as %d (%s): its value truncated toward zero, 0 "
                         "selects zoh and any other value foh; give 0 or 1",
                         ltisim::checks::Number(value).text, method, method == 0 ? "zoh" : "foh");
}

// A decreasing t: the steps from there go backwards in time.
void warn_time_order(ltisim::CallHost &host, const double *t, int i)
{
    if (i < 0)
        return;
    ltisim::checks::warn(host, checks, "timeOrder",
                         "t decreases: t(%d) = %s follows t(%d) = %s, and the steps from there "
                         "integrate backwards in time; give the sample times in increasing order",
                         i + 1, ltisim::checks::Number(t[i]).text, i,
                         ltisim::checks::Number(t[i - 1]).text);
}

// The longest interval too long for A (odesim/step_check.h).
void warn_step_size(ltisim::CallHost &host, const ltisim::Argument &A, int n, int m, int p,
                    int K, const double *t, int L, int longest)
{
    const StepCheck r =
        check_step_size(A.data, A.paged, n, m, p, K, t, L, longest, host, host.interrupt);
    if (r.page < 0)
        return;
    char page[32] = "";
    if (r.page > 0)
        std::snprintf(page, sizeof page, " (page %d)", r.page);
    const double z = r.dt * r.rho;
    ltisim::checks::warn(
        host, checks, "stepSize",
        "the sampling interval from t(%d) = %s to t(%d) = %s, the longest (%s), times the "
        "spectral radius of A%s, at least %s, is at least %s: %s; sample t more finely, with "
        "intervals below 1 / %s",
        r.interval + 1, ltisim::checks::Number(t[r.interval]).text, r.interval + 2,
        ltisim::checks::Number(t[r.interval + 1]).text, ltisim::checks::Number(r.dt).text, page,
        ltisim::checks::Number(r.rho).text, ltisim::checks::Number(z).text,
        z > rk4_real_limit
            ? "beyond 2.785, the end of RK4's stability interval on the negative real axis, "
              "where a step amplifies the modes it should damp"
            : "above 1, where the accuracy the help states (dt times the largest |eigenvalue| "
              "of A well below 1) does not hold",
        ltisim::checks::Number(r.rho).text);
}

}  // namespace

namespace {

void checked(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host)
{
    ltisim::checks::settings(host, checks);
    if (nlhs > 2)
        raise("odesim:tooManyOutputs", "Too many output arguments.");
    if (nrhs < 7)
        raise("odesim:tooFewInputs", "Too few input arguments.");
    // Only the shape of the method is tested here; its value is read once
    // the checks below have shown it to be a real double.
    const int checked = nrhs >= 8 ? 8 : 7;
    if (checked == 8 && (narrow(args[argMethod].rows) != 1 || narrow(args[argMethod].cols) != 1))
        raise("odesim:method", "Argument method must be scalar, equal to 0 for zoh interpolation, "
                               "different from 0 for foh interpolation .");

    int rows[8], cols[8];
    for (int i = 0; i < checked; ++i) {
        rows[i] = narrow(args[i].rows);
        cols[i] = narrow(args[i].cols);
    }
    const int n = cols[argA], m = cols[argU], p = rows[argC], L = rows[argU];
    if (rows[argA] != n || rows[argB] != n || cols[argB] != m || rows[argD] != p ||
        cols[argC] != n || cols[argD] != m)
        raise("odesim:stateSpace", "Wrong state-space representation.");
    if (rows[argX0] != 1 || cols[argX0] != n)
        raise("odesim:initialConditions", "Wrong initial conditions vector dimentions.");
    if (rows[argT] != L || cols[argT] != 1)
        raise("odesim:samplingTimes", "Wrong sampling-time vector dimensions.");

    // Our own checks. Each argument read as doubles must be one, and its
    // counts must be the host's own, not wrapped by the narrowing above.
    // Every one but t and the method may hold pages, all of them K.
    for (int i = 0; i < checked; ++i)
        ltisim::checks::readable(checks, args[i], i + 1, names[i], i != argT && i != argMethod);
    const ltisim::checks::PageCount pages = ltisim::checks::page_count(checks, args, checked, names);
    // Every matrix the kernel indexes must fit its 32-bit column offsets.
    addressable(argA, n, n);
    addressable(argB, n, m);
    addressable(argC, p, n);
    addressable(argD, p, m);
    addressable(argU, L, m);
    output_fits("y", L, p, "rows of u by rows of C");
    const bool keep_states = nlhs == 2;
    if (keep_states)
        output_fits("x", L, n, "rows of u by columns of A");
    const int method = checked == 8 ? method_of(args[argMethod].data[0]) : 0;
    if (checked == 8)
        warn_method(host, args[argMethod].data[0], method);
    const TimeScan times = scan_times(args[argT].data, L, host.interrupt);
    warn_time_order(host, args[argT].data, times.decreasing);
    warn_step_size(host, args[argA], n, m, p, pages.K, args[argT].data, L, times.longest);

    // y for every accepted nlhs, 0 included, and x (L x n, row i the state
    // at t(i)) when two outputs are requested, page after page for an
    // ensemble; the sweep writes every element of both.
    const System system{args[argA].data, args[argB].data, args[argC].data, args[argD].data,
                        n,               m,               p};
    const Samples samples{args[argU].data, args[argT].data, L};
    const auto K = static_cast<std::size_t>(pages.K);
    double *y = ltisim::checks::output(host, checks, 0, static_cast<std::size_t>(L),
                                       static_cast<std::size_t>(p), K, "the output y");
    double *x = keep_states ? ltisim::checks::output(host, checks, 1, static_cast<std::size_t>(L),
                                                     static_cast<std::size_t>(n), K, "the output x")
                            : nullptr;
    if (!pages.paged) {
        Sweep sweep(system, samples, method, host.interrupt);
        sweep.run(ltisim::checks::take(host, checks, sweep.bytes(), "the working vectors"),
                  args[argX0].data, y, x);
        return;
    }
    Ensemble ensemble(system, samples, method,
                      Paging{args[argA].paged, args[argB].paged, args[argC].paged,
                             args[argD].paged, args[argU].paged, args[argX0].paged},
                      pages.K, host);
    const ltisim::checks::ThreadBlocks blocks = ltisim::checks::take_threads(
        host, checks, ensemble.thread_bytes(), ensemble.threads(), "the working vectors");
    ensemble.run(blocks, args[argX0].data, y, x);
}

}  // namespace

void call(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host)
{
    ltisim::guarded("odesim", [&] { checked(nlhs, nrhs, args, host); });
}

}  // namespace ltisim::ode
