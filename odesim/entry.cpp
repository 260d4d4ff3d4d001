// SPDX-License-Identifier: BSD-3-Clause
// Entry point of odesim: the six shape tests with their fixed messages, in
// their fixed order; then the checks that keep a call from reading anything
// but real double data or indexing past 32-bit offsets; then the outputs (y,
// and the states x when two are requested), the working vectors and the
// sweep.
//
// Nothing is read through mxGetPr, created or allocated before every check
// has passed, and a call that passes them gives exactly the results of the
// unchecked algorithm.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/layout.h"
#include "host/checks.h"
#include "odesim/fast.h"

namespace odesim {
namespace {

using hostcheck::fail;
using hostcheck::raise;

const hostcheck::Context checks{"odesim"};

enum { argA, argB, argC, argD, argU, argT, argX0, argMethod };
constexpr const char *names[8] = {"A", "B", "C", "D", "u", "t", "x0", "method"};

// Elements the kernel can address with its 32-bit column offsets.
constexpr std::uint64_t max_elements = 0xFFFFFFFFu;

// Row and column counts as the shape tests compare them: narrowed to int.
int narrow(std::size_t count) { return static_cast<int>(count); }

bool addressable(int arg, int rows, int cols)
{
    const std::uint64_t elements =
        static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
    if (elements <= max_elements)
        return true;
    return fail(checks, "size", "argument %d (%s) is too large: %d x %d = %llu elements given, at most %llu",
                arg + 1, names[arg], rows, cols, static_cast<unsigned long long>(elements),
                static_cast<unsigned long long>(max_elements));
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

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nlhs > 2) {
        raise("odesim:tooManyOutputs", "Too many output arguments.");
        return;
    }
    if (nrhs < 7) {
        raise("odesim:tooFewInputs", "Too few input arguments.");
        return;
    }
    // Only the shape of the method is tested here; its value is read once
    // the checks below have shown it to be a real double.
    const int checked = nrhs >= 8 ? 8 : 7;
    if (checked == 8 && (narrow(mxGetM(prhs[argMethod])) != 1 ||
                         narrow(mxGetN(prhs[argMethod])) != 1)) {
        raise("odesim:method", "Argument method must be scalar, equal to 0 for zoh "
                               "interpolation, different from 0 for foh interpolation .");
        return;
    }

    std::size_t host_rows[8], host_cols[8];
    int rows[8], cols[8];
    for (int i = 0; i < checked; ++i) {
        host_rows[i] = mxGetM(prhs[i]);
        host_cols[i] = mxGetN(prhs[i]);
        rows[i] = narrow(host_rows[i]);
        cols[i] = narrow(host_cols[i]);
    }
    const int n = cols[argA], m = cols[argU], p = rows[argC], L = rows[argU];
    if (rows[argA] != n || rows[argB] != n || cols[argB] != m || rows[argD] != p ||
        cols[argC] != n || cols[argD] != m) {
        raise("odesim:stateSpace", "Wrong state-space representation.");
        return;
    }
    if (rows[argX0] != 1 || cols[argX0] != n) {
        raise("odesim:initialConditions", "Wrong initial conditions vector dimentions.");
        return;
    }
    if (rows[argT] != L || cols[argT] != 1) {
        raise("odesim:samplingTimes", "Wrong sampling-time vector dimensions.");
        return;
    }

    // Our own checks. Each argument read as doubles must be one, and its
    // counts must be the host's own, not wrapped by the narrowing above.
    for (int i = 0; i < checked; ++i)
        if (!hostcheck::real_double(checks, prhs[i], i + 1, names[i]) ||
            !hostcheck::counts_fit(checks, host_rows[i], host_cols[i], i + 1, names[i]))
            return;
    // Every matrix the kernel indexes must fit its 32-bit column offsets.
    if (!addressable(argA, n, n) || !addressable(argB, n, m) || !addressable(argC, p, n) ||
        !addressable(argD, p, m) || !addressable(argU, L, m))
        return;
    if (static_cast<std::uint64_t>(L) * static_cast<std::uint64_t>(p) > max_elements) {
        fail(checks, "size", "the output y would be too large: %d x %d (rows of u by rows of C) = %llu elements, "
             "at most %llu",
             L, p, static_cast<unsigned long long>(static_cast<std::uint64_t>(L) * p),
             static_cast<unsigned long long>(max_elements));
        return;
    }
    const bool keep_states = nlhs == 2;
    if (keep_states &&
        static_cast<std::uint64_t>(L) * static_cast<std::uint64_t>(n) > max_elements) {
        fail(checks, "size", "the output x would be too large: %d x %d (rows of u by columns of A) = %llu elements, "
             "at most %llu",
             L, n, static_cast<unsigned long long>(static_cast<std::uint64_t>(L) * n),
             static_cast<unsigned long long>(max_elements));
        return;
    }
    const int method = checked == 8 ? method_of(mxGetPr(prhs[argMethod])[0]) : 0;

    const double *A = mxGetPr(prhs[argA]);
    const double *B = mxGetPr(prhs[argB]);
    const double *C = mxGetPr(prhs[argC]);
    const double *D = mxGetPr(prhs[argD]);
    const double *u = mxGetPr(prhs[argU]);
    const double *t = mxGetPr(prhs[argT]);
    const double *x0 = mxGetPr(prhs[argX0]);

    // y is stored for every accepted nlhs, 0 included, and x (L x n, row i
    // the state at t(i)) when two outputs are requested, both once the sweep
    // is done: a call interrupted on the way leaves no output behind (the
    // host reclaims the arrays). The sweep writes every element of both.
    // Memory the host cannot provide ends the call with odesim:memory.
    mxArray *result = hostcheck::create_unfilled(checks, static_cast<std::size_t>(L),
                                                 static_cast<std::size_t>(p), "the output y");
    mxArray *states = keep_states ? hostcheck::create_unfilled(checks, static_cast<std::size_t>(L),
                                                               static_cast<std::size_t>(n),
                                                               "the output x")
                                  : nullptr;
    if (result == nullptr || (keep_states && states == nullptr))
        return;
    double *y = mxGetPr(result);
    double *x = keep_states ? mxGetPr(states) : nullptr;

    // The working vectors: on the stack when they are few, as in short calls
    // of small systems; otherwise one block that the host reclaims when the
    // call ends.
    FastWork work;
    const auto lay = [&](ltisim::Layout &l) { place(l, work, n, m, p); };
    alignas(ltisim::Layout::alignment) unsigned char local[4096];
    const std::size_t bytes = ltisim::measure(lay);
    void *block = bytes <= sizeof local ? local : hostcheck::take(checks, bytes, "the working vectors");
    if (block == nullptr)
        return;
    ltisim::carve(block, lay);

    fast_sweep(System{A, B, C, D, n, m, p}, Samples{u, t, L}, x0, method, y, work,
               ltisim::simd::choose(), x);
    plhs[0] = result;
    if (keep_states)
        plhs[1] = states;
}

}  // namespace odesim
