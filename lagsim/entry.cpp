// Entry point of lagsim: checks the arguments, then runs the delayed-input
// simulation (nine arguments) or the two-stage recurrence (any other count).
//
// Every check comes before anything is read beyond what it has already
// proved safe, and before any output is created; a call that passes them
// gives exactly the results of the unchecked algorithm.
#include <cfloat>
#include <climits>
#include <cstddef>

#include "host/checks.h"
#include "lagsim/lagsim.h"
#include "lagsim/scratch.h"

namespace lagsim {
namespace {

using hostcheck::fail;

// Largest order whose n x n matrices the kernel can index in int.
constexpr int max_states = 46340;
// Whole base steps one interval may take, and memory the tables of powers of
// Ad and of input vectors may take in one call: what a call can plausibly
// need, far below what would exhaust the host.
constexpr double max_steps = 16777216.0;         // 2^24
constexpr double max_table_bytes = 268435456.0;  // 256 MiB

struct Arg {
    const mxArray *array = nullptr;
    int position = 0;
    const char *name = "";
    int rows = 0;
    int cols = 0;

    const double *data() const { return mxGetPr(array); }
    long long numel() const { return static_cast<long long>(rows) * cols; }
};

// Reads the arguments' classes and counts, in order.
template <int Count>
bool load(Arg (&args)[Count], const mxArray *prhs[], const char *const (&names)[Count])
{
    for (int i = 0; i < Count; ++i) {
        Arg &a = args[i];
        a.array = prhs[i];
        a.position = i + 1;
        a.name = names[i];
        if (!hostcheck::real_double(a.array, a.position, a.name) ||
            !hostcheck::counts(a.array, a.position, a.name, &a.rows, &a.cols))
            return false;
    }
    return true;
}

// The state matrix that fixes n: square, and small enough to index.
bool states(const Arg &a)
{
    if (a.rows != a.cols)
        return fail("argument %d (%s) must be a square state matrix: %d x %d given", a.position,
                    a.name, a.rows, a.cols);
    if (a.rows > max_states)
        return fail("argument %d (%s) is too large: %d states, at most %d", a.position, a.name,
                    a.rows, max_states);
    return true;
}

bool square(const Arg &a, int n, const char *like)
{
    if (a.rows == n && a.cols == n)
        return true;
    return fail("argument %d (%s) must be %d x %d like %s: %d x %d given", a.position, a.name, n,
                n, like, a.rows, a.cols);
}

// Exactly n values, as a row or a column.
bool vector(const Arg &a, int n)
{
    if (a.numel() == n && (a.rows == 1 || a.cols == 1 || n == 0))
        return true;
    return fail("argument %d (%s) must hold n = %d values as a row or a column: %d x %d given",
                a.position, a.name, n, a.rows, a.cols);
}

bool nonempty(const Arg &a)
{
    if (a.numel() > 0)
        return true;
    return fail("argument %d (%s) must not be empty (its first element is used): %d x %d given",
                a.position, a.name, a.rows, a.cols);
}

// Number of samples: the rows of the sample argument, or its columns when it
// has exactly one row (of a matrix with several rows the first column).
bool samples(const Arg &a, int *N)
{
    *N = a.rows == 1 ? a.cols : a.rows;
    if (a.numel() < *N)  // several rows and no column
        return fail("argument %d (%s) must hold its samples as a row, a column or the first "
                    "column of a matrix: %d x %d given",
                    a.position, a.name, a.rows, a.cols);
    if (*N <= INT_MAX / 2)
        return true;
    return fail("argument %d (%s) has too many samples: %d, at most %d", a.position, a.name, *N,
                INT_MAX / 2);
}

bool sample_times(const Arg &t, int N)
{
    const double *v = t.data();
    char now[32], before[32];
    for (int i = 0; i < N; ++i) {
        const bool finite = v[i] >= -DBL_MAX && v[i] <= DBL_MAX;
        if (finite && (i == 0 || v[i] >= v[i - 1]))
            continue;
        hostcheck::number(v[i], now, sizeof now);
        if (!finite)
            return fail("argument %d (%s) must be finite and non-decreasing: %s(%d) = %s",
                        t.position, t.name, t.name, i + 1, now);
        hostcheck::number(v[i - 1], before, sizeof before);
        return fail("argument %d (%s) must be finite and non-decreasing: %s(%d) = %s follows "
                    "%s(%d) = %s",
                    t.position, t.name, t.name, i + 1, now, t.name, i, before);
    }
    return true;
}

// The grid that rk4 will receive: every whole-step count dt/h must lie in
// 0 .. max_steps and the tables up to the largest count must fit the limit.
bool step_counts(const double *grid, int points, double h, int n, const Arg &h_arg)
{
    char hs[32], span[32];
    double kmax = 0.0;
    for (int i = 0; i + 1 < points; ++i) {
        const double dt = grid[i + 1] - grid[i];
        const double q = dt / h;
        if (q > -1.0 && q < max_steps + 1.0) {
            const double k = static_cast<double>(static_cast<int>(q));
            if (k > kmax)
                kmax = k;
            continue;
        }
        hostcheck::number(h, hs, sizeof hs);
        hostcheck::number(dt, span, sizeof span);
        if (q < 0.0)
            // Only a merged grid steps back: where sample times lie closer
            // together than the merge tolerance.
            return fail("argument %d (%s) = %s is too small for this delay: sample times closer "
                        "than the merge tolerance %g make the merged grid step back by %s, a "
                        "whole base step or more; use h > %g",
                        h_arg.position, h_arg.name, hs, merge_tolerance, span, merge_tolerance);
        return fail("argument %d (%s) = %s is too small: an interval of %s needs %.17g whole "
                    "base steps, at most %.17g",
                    h_arg.position, h_arg.name, hs, span, q, max_steps);
    }
    const double bytes = (kmax + 1.0) * (static_cast<double>(n) * n + n) * sizeof(double);
    if (bytes > max_table_bytes) {
        hostcheck::number(h, hs, sizeof hs);
        return fail("argument %d (%s) = %s is too small: the longest interval needs %.17g whole "
                    "base steps, and their tables for %d states would take %.4g MiB, at most %g",
                    h_arg.position, h_arg.name, hs, kmax, n, bytes / 1048576.0,
                    max_table_bytes / 1048576.0);
    }
    return true;
}

double *output(mxArray *plhs[], int slot, int rows, int cols)
{
    const mwSize dims[2] = {static_cast<mwSize>(rows), static_cast<mwSize>(cols)};
    plhs[slot] = mxCreateNumericArray(2, dims, mxDOUBLE_CLASS, mxREAL);
    return mxGetPr(plhs[slot]);
}

// [X, U] = lagsim(A, B, Ad, Bd, h, u, t, tau, x0)
void delayed(int nlhs, mxArray *plhs[], const mxArray *prhs[])
{
    static constexpr const char *names[9] = {"A", "B", "Ad", "Bd", "h", "u", "t", "tau", "x0"};
    Arg args[9];
    if (!load(args, prhs, names))
        return;
    const Arg &A = args[0], &B = args[1], &Ad = args[2], &Bd = args[3], &h = args[4],
              &u = args[5], &t = args[6], &tau = args[7], &x0 = args[8];
    const int n = A.rows;
    int N = 0;
    if (!states(A) || !vector(B, n) || !square(Ad, n, "A") || !vector(Bd, n) || !nonempty(h) ||
        !nonempty(tau) || !vector(x0, n) || !samples(t, &N))
        return;
    if (u.numel() < N) {
        fail("argument %d (%s) must hold at least N = %d values, one per sample time: %d x %d "
             "given",
             u.position, u.name, N, u.rows, u.cols);
        return;
    }

    const double hv = h.data()[0];
    const double delay = tau.data()[0];
    const double *times = t.data();
    const double *input = u.data();
    int first = 0;
    if (delay != 0.0) {  // -0 counts as zero, NaN does not
        first = first_delayed(times, N, delay);
        if (first >= N) {
            mexErrMsgTxt("Time delay is too large");
            return;
        }
    }

    char text[32], more[32];
    if (!(hv > 0.0 && hv <= DBL_MAX)) {
        hostcheck::number(hv, text, sizeof text);
        fail("argument %d (%s) must be a positive finite base step: %s given", h.position, h.name,
             text);
        return;
    }
    if (!sample_times(t, N))
        return;
    if (delay < 0.0) {
        hostcheck::number(delay, text, sizeof text);
        fail("argument %d (%s) must not be negative: %s given", tau.position, tau.name, text);
        return;
    }
    if (delay != 0.0 && times[0] - (times[first] - delay) > merge_tolerance) {
        hostcheck::number(times[first] - delay, text, sizeof text);
        hostcheck::number(times[0], more, sizeof more);
        fail("argument %d (%s) must start no later than the first delayed time: %s(%d) - tau = "
             "%s comes before %s(1) = %s",
             t.position, t.name, t.name, first + 1, text, t.name, more);
        return;
    }

    // With a delay, the undelayed system runs on the merged grid.
    const double *grid = times;
    const double *held = input;
    int points = N;
    double *um = nullptr;
    int *pick = nullptr;
    if (delay != 0.0) {
        um = take(2 * static_cast<std::ptrdiff_t>(N));
        double *tm = take(2 * static_cast<std::ptrdiff_t>(N));
        pick = take<int>(N);
        resample(um, tm, pick, &first, &points, input, delay, times, N);
        grid = tm;
        held = um;
    }
    if (!step_counts(grid, points, hv, n, h))
        return;

    double *X = output(plhs, 0, n, N);
    double *U = nlhs >= 2 ? output(plhs, 1, N, 1) : nullptr;
    if (delay == 0.0) {
        rk4(X, A.data(), B.data(), Ad.data(), Bd.data(), input, hv, times, x0.data(), n, N);
        if (U != nullptr)
            matcopy(U, input, N, 1);
        return;
    }
    // Output sample first + i reports the state at its shifted time, merged
    // point pick[i], and the input held there; earlier samples stay zero.
    double *Xm = take(static_cast<std::ptrdiff_t>(n) * points);
    rk4(Xm, A.data(), B.data(), Ad.data(), Bd.data(), held, hv, grid, x0.data(), n, points);
    for (int i = 0; i < N - first; ++i) {
        const std::ptrdiff_t m = pick[i];
        matcopy(X + static_cast<std::ptrdiff_t>(first + i) * n, Xm + m * n, n, 1);
        if (U != nullptr)
            U[first + i] = um[m];
    }
}

// X = lagsim(A1, B1, A2, B2, u, x0)
void recurrence(mxArray *plhs[], const mxArray *prhs[])
{
    static constexpr const char *names[6] = {"A1", "B1", "A2", "B2", "u", "x0"};
    Arg args[6];
    if (!load(args, prhs, names))
        return;
    const Arg &A1 = args[0], &B1 = args[1], &A2 = args[2], &B2 = args[3], &u = args[4],
              &x0 = args[5];
    const int n = A1.rows;
    int N = 0;
    if (!states(A1) || !vector(B1, n) || !square(A2, n, "A1") || !vector(B2, n) ||
        !samples(u, &N) || !vector(x0, n))
        return;

    double *X = output(plhs, 0, n, N);
    const double *input = u.data();
    double *p = take(n);  // product term
    double *g = take(n);  // scaled input term
    double *z = take(n);  // running state
    double *scratch = take(20 * static_cast<std::ptrdiff_t>(n) * n);
    matcopy(z, x0.data(), n, 1);
    for (int i = 0; i < N; ++i) {
        // Column i is the state after the first stage of sample i; the second
        // stage, driven by the same sample, carries it on to the next.
        matprod_1(p, z, A1.data(), 1, n, n, n, scratch);
        matscalprod(g, B1.data(), n, 1, input[i]);
        matsum(z, p, g, n, 1);
        matcopy(X + static_cast<std::ptrdiff_t>(i) * n, z, n, 1);
        matprod_1(p, z, A2.data(), 1, n, n, n, scratch);
        matscalprod(g, B2.data(), n, 1, input[i]);
        matsum(z, p, g, n, 1);
    }
    mxFree(scratch);
    mxFree(z);
    mxFree(g);
    mxFree(p);
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    if (nlhs > 2) {
        fail("at most two outputs (X, U) can be requested: %d requested", nlhs);
        return;
    }
    if (nrhs < 6) {
        fail("expected 9 arguments (A, B, Ad, Bd, h, u, t, tau, x0) or 6 (A1, B1, A2, B2, u, "
             "x0): %d given",
             nrhs);
        return;
    }
    if (nrhs == 9)
        delayed(nlhs, plhs, prhs);
    else
        recurrence(plhs, prhs);
}

}  // namespace lagsim
