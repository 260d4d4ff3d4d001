// SPDX-License-Identifier: BSD-3-Clause
// Calls of lagsim decoded from the fuzzer's bytes.
//
// The first byte chooses how the rest is read:
//   0 .. 19     the earlier format (argument lists of any count and class,
//               valid calls of both forms mutated argument by argument), on
//               the instruction set the byte picks (0: the best); the corpus
//               from before this layout was kept with a leading 0
//   20 .. 39    a valid call with one defect: an output too many, arguments
//               missing or added, an argument of another class or shape, a
//               value the checks refuse
//   40 .. 199   a nine-argument call, valid but for the odd delay that the
//               checks refuse
//   200 .. 239  a two-stage recurrence (six arguments, or more but not nine)
//   240 .. 255  the limits: whole-step counts about 2^24, working memory
//               beyond 2 GiB (refused from the plan, never allocated), large
//               n, base steps at the ends of the double range
// From 20 on, the next byte picks the instruction set the call runs on, two
// more seed the generator of the bulk values, and (from 40) one the number
// of outputs. Decisions come before bulk values, so that a short input,
// whose missing bytes read as zeros, still makes a plain valid call.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz/fuzz_values.h"

namespace lagcalls {

using namespace ltisim::standalone;

using fuzzcall::Bytes;
using fuzzgen::Source;
using fuzzgen::Vec;
using ltisim::standalone::Array;

using fuzzgen::Call;

// ---- The earlier format ----------------------------------------------------

inline std::vector<Array> old_delayed(Bytes &in)
{
    static constexpr double steps[] = {0.0, 0.1, 0.25, 0.5, 1.0, 3e-7, 1e-6, 2e-6, 0.3};
    static constexpr double bases[] = {0.5, 0.1, 0.25, 1.0, 0.03125, 1e-3, 5.0};
    const std::size_t n = in.below(4), N = in.below(9);
    Array t = ltisim::standalone::matrix(1, N);
    for (std::size_t i = 1; i < N; ++i)
        t.data()[i] = t.data()[i - 1] + steps[in.below(sizeof steps / sizeof steps[0])];
    const double h = bases[in.below(sizeof bases / sizeof bases[0])];
    double tau = 0.0;
    switch (in.below(4)) {
    case 0:
        break;
    case 1:
        tau = N > 0 ? t.data()[in.below(static_cast<unsigned>(N))] : 1.0;
        break;
    case 2:
        tau = in.value();
        break;
    default:
        tau = steps[in.below(sizeof steps / sizeof steps[0])] * in.below(5);
        break;
    }
    using fuzzcall::values;
    return {values(in, n, n),
            values(in, n, 1),
            values(in, n, n),
            values(in, n, 1),
            ltisim::standalone::scalar(h),
            values(in, 1, N),
            t,
            ltisim::standalone::scalar(tau),
            values(in, n, 1)};
}

inline std::vector<Array> old_recurrence(Bytes &in)
{
    using fuzzcall::values;
    const std::size_t n = in.below(4), N = in.below(6);
    std::vector<Array> args{values(in, n, n), values(in, 1, n), values(in, n, n),
                            values(in, n, 1), values(in, N, 1), values(in, n, 1)};
    for (unsigned extra = in.below(4) == 0 ? 1 + in.below(4) : 0; extra > 0; --extra)
        args.push_back(fuzzcall::any_array(in));
    return args;
}

inline Call old_format(Bytes &in)
{
    Call c;
    c.nlhs = static_cast<int>(in.below(4));
    switch (in.below(4)) {
    case 0:
        for (unsigned k = in.below(12); k > 0; --k)
            c.args.push_back(fuzzcall::any_array(in));
        break;
    case 1:
        c.args = old_recurrence(in);
        fuzzcall::mutate(in, c.args);
        break;
    default:
        c.args = old_delayed(in);
        fuzzcall::mutate(in, c.args);
        break;
    }
    return c;
}

// ---- Sizes -----------------------------------------------------------------

// States, samples and the most whole steps an interval may take, in tiers
// that keep the work of one call (tables: n^3 per step up to the largest
// count; propagation: n^2 per interval) to a fraction of a millisecond, with
// the rare exception of the big counts.
struct Size {
    int n, N, cap;
};

inline int states(Source &s)
{
    static constexpr int common[] = {1, 1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 6, 7, 8, 0, 1};
    return s.pick(4) == 3 ? s.between(0, 16) : s.one_of(common);
}

inline Size size(Source &s)
{
    const unsigned tier = s.pick(100);
    auto cube = [](int n) { return n > 1 ? n * n * n : 1; };
    if (tier < 64)  // short: 0 to 32 samples, 8 when the bytes have run out
        return {states(s), static_cast<int>((s.pick(33) + 8) % 33), 64};
    if (tier < 87) {  // medium
        const int n = states(s);
        return {n, s.between(0, 256), std::clamp(100000 / cube(n), 1, 2000)};
    }
    if (tier < 92) {  // long grids, up to a few thousand samples
        const int n = std::min(states(s), 8);
        return {n, s.pick(3) == 0 ? s.between(1025, 4096) : s.between(257, 1024), 64};
    }
    if (tier < 99) {  // wide: 17 to 64 states
        const int n = s.between(17, 64);
        return {n, s.between(0, 48), std::max(1, 200000 / cube(n))};
    }
    // big counts: up to 150 000 whole steps in an interval
    const int n = static_cast<int>(s.pick(3));
    return {n, s.between(2, 12), 150000 / cube(n)};
}

// ---- Arguments -------------------------------------------------------------

// An argument whose samples are `values` by lagsim's rule (rows, or columns
// when there is one row; of a matrix the first column): a row, a column, a
// matrix whose further columns hold anything (now and then N-D, refused).
inline Array samples(Source &s, const Vec &values)
{
    const std::size_t N = values.size();
    Array a;
    std::size_t stored = N;
    const unsigned how = s.pick(8);
    if (N != 1 && how == 7) {
        const std::size_t cols = 2 + s.pick(2);
        a = fuzzgen::shaped(s, N, cols);
        stored = N * cols;
    } else if (how < 3) {
        a = fuzzgen::shaped(s, 1, N);
    } else if (how < 6 || N == 1) {
        a = N == 0 && how == 5 ? ltisim::standalone::matrix(0, 0) : fuzzgen::shaped(s, N, 1);
    } else {
        a = ltisim::standalone::make(mxDOUBLE_CLASS, {N, 1, 1});
    }
    std::copy(values.begin(), values.end(), a.data());
    if (stored > N)
        fuzzgen::fill(s, a.data() + N, stored - N, 1e3);  // never read
    return a;
}

// At least N input samples, the first N being `values`: any shape that holds
// that many.
inline Array inputs(Source &s, const Vec &values)
{
    const std::size_t N = values.size();
    Array a;
    switch (s.pick(8)) {
    case 5:
        a = ltisim::standalone::matrix(1, N + 1 + s.pick(3));
        break;
    case 6:
        a = ltisim::standalone::matrix(2, (N + 1) / 2 + s.pick(2));
        break;
    case 7:
        a = fuzzgen::shaped(s, N, 1 + s.pick(2));
        break;
    case 3:
    case 4:
        a = fuzzgen::shaped(s, N, 1);
        break;
    default:
        a = fuzzgen::shaped(s, 1, N);
        break;
    }
    std::copy(values.begin(), values.end(), a.data());
    if (a.numel() > N)
        fuzzgen::fill(s, a.data() + N, a.numel() - N, 1.0);
    return a;
}

// A scalar argument of which only the first element counts.
inline Array first_of(Source &s, double value)
{
    if (s.pick(8) != 7)
        return ltisim::standalone::scalar(value);
    Array a = s.pick(2) == 0 ? ltisim::standalone::matrix(1, 3) : ltisim::standalone::matrix(2, 2);
    a.data()[0] = value;
    fuzzgen::fill(s, a.data() + 1, a.numel() - 1, 1.0);
    return a;
}

inline Array vector(Source &s, int n, double scale)
{
    Array a = fuzzgen::lag_vector(s, n);
    fuzzgen::fill(s, a.data(), n, scale);
    return a;
}

inline Vec random_values(Source &s, int count, double scale)
{
    Vec v(count);
    fuzzgen::fill(s, v.data(), v.size(), scale);
    return v;
}

// ---- The nine-argument form ------------------------------------------------

inline double base_step(Source &s)
{
    // Binary fractions (which divide binary-fraction intervals exactly),
    // decimals, and steps at and below the merge tolerance (1e-6 and one ulp
    // above it), where sample times closer than the tolerance make the merged
    // grid step back by more than a step.
    static constexpr double steps[] = {
        0.5,  0.25, 0.125, 0.03125, 1.0,  2.0,  0x1p-10, 0x1p-20,
        0.1,  0.3,  1e-3,  0.7,     3.0,  1e3,  1e-6,    0x1.0c6f7a0b5ed8ep-20,
        5e-7, 1e-7, 2e-6,  0.5,     0.25, 0.125};
    return s.one_of(steps);
}

// A delay of the kind chosen (from 11 to 31; below, none): the distance
// between two sample times, exact or off by a few tenths of a microsecond
// around the merge tolerance, so that the shifted times land on, near or just
// beyond sample times; a sample time itself; a fraction of the grid; a
// multiple of h; below the tolerance; and now and then one the checks refuse
// (beyond the last sample, negative, infinite, NaN).
inline double delay(Source &s, unsigned kind, const Vec &t, double h)
{
    const int N = static_cast<int>(t.size());
    constexpr double above = 0x1.0c6f7a0b5ed8ep-20;  // the tolerance 1e-6 and one ulp
    static constexpr double offsets[] = {0.0,  0.0,   1e-7,   -1e-7,   3e-7,  -3e-7,
                                         5e-7, -5e-7, 9e-7,   -9e-7,   1e-6,  -1e-6,
                                         2e-6, -2e-6, 1.1e-6, -1.1e-6, above, -above};
    static constexpr double small[] = {
        5e-7, 1e-6, 1e-7, 2e-6, above, 4.9406564584124654e-324, 1e-300, 9.99999e-7};
    auto sample = [&]() { return N > 0 ? t[s.rng.below(N)] : 1.0; };
    switch (kind) {
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: {
        const double later = sample(), earlier = s.pick(2) == 0 && N > 0 ? t[0] : sample();
        const double distance = std::fabs(later - earlier), offset = s.one_of(offsets);
        return distance + offset > 0.0 ? distance + offset : distance > 0.0 ? distance : h;
    }
    case 17:
    case 18:
    case 19:
        return sample() + (s.pick(4) == 3 ? s.one_of(offsets) : 0.0);
    case 20:
    case 21:
        return N > 0 ? (t[N - 1] - std::max(t[0], 0.0)) * s.rng.uniform(0, 1) : 0.5;
    case 22:
    case 23:
    case 24:
    case 25:
        return (1 + s.pick(8)) * h * (s.pick(2) == 0 ? 1.0 : 0.5);
    case 26:
    case 27:
    case 28:
    case 29:
        return s.one_of(small);
    case 30: {
        static constexpr double beyond[] = {1.0, 1e-7, 1e6, std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::quiet_NaN()};
        return (N > 0 ? t[N - 1] : 0.0) + s.one_of(beyond);
    }
    default: {
        static constexpr double negative[] = {-1e-7, -1.0, -4.9406564584124654e-324,
                                              -std::numeric_limits<double>::infinity()};
        return s.one_of(negative);
    }
    }
}

// Adds sample times beside shifted times t[i] - tau: at exactly the merge
// tolerance before or after (both coincide), one ulp beyond it (neither
// does), on it, or half of it away, nudged by ulps until the difference
// computed as the merge computes it is the one asked for.
inline void near_shifted_times(Source &s, Vec &t, double tau)
{
    static const double offsets[] = {fuzzgen::tolerance,
                                     -fuzzgen::tolerance,
                                     std::nextafter(fuzzgen::tolerance, 1.0),
                                     -std::nextafter(fuzzgen::tolerance, 1.0),
                                     std::nextafter(fuzzgen::tolerance, 0.0),
                                     0.0,
                                     0.5 * fuzzgen::tolerance,
                                     -0.5 * fuzzgen::tolerance};
    std::vector<int> delayed;
    for (int i = 0; i < static_cast<int>(t.size()); ++i)
        if (t[i] >= tau)
            delayed.push_back(i);
    if (delayed.empty())
        return;
    for (unsigned k = 1 + s.pick(4); k > 0; --k) {
        const double shifted = t[delayed[s.rng.below(static_cast<int>(delayed.size()))]] - tau;
        const double offset = offsets[s.pick(8)];
        double time = shifted + offset;
        for (int ulps = 0; ulps < 16 && time - shifted != offset; ++ulps)
            time = std::nextafter(time, time - shifted < offset ? DBL_MAX : -DBL_MAX);
        t.insert(std::upper_bound(t.begin(), t.end(), time), time);
    }
}

inline Call delayed(Source &s, const Size &z)
{
    const double h = base_step(s);
    const unsigned kind = s.pick(32);
    Vec t = fuzzgen::times(s, z.N, h, z.cap, kind > 10);
    double tau = kind < 10 ? 0.0 : kind == 10 ? -0.0 : delay(s, kind, t, h);
    // Kinds meant to be valid stay within the grid: a positive delay that
    // some sample time reaches.
    if (kind > 10 && kind < 30 && !t.empty() && t.back() > 0.0 && !(tau > 0.0 && tau <= t.back()))
        tau = t.back() * (tau > 0.0 ? s.rng.uniform(0.5, 1.0) : 1.0);
    if (tau > 0.0 && tau <= DBL_MAX && s.pick(4) == 3)
        near_shifted_times(s, t, tau);
    Call c;
    c.args.push_back(fuzzgen::square_matrix(s, z.n));
    c.args.push_back(vector(s, z.n, 1.0));
    c.args.push_back(fuzzgen::square_matrix(s, z.n));
    c.args.push_back(vector(s, z.n, 1.0));
    c.args.push_back(first_of(s, h));
    c.args.push_back(inputs(s, random_values(s, static_cast<int>(t.size()), 2.0)));
    c.args.push_back(samples(s, t));
    c.args.push_back(first_of(s, tau));
    c.args.push_back(vector(s, z.n, 1.0));
    return c;
}

// ---- The two-stage recurrence ----------------------------------------------

inline Call recurrence(Source &s, const Size &z)
{
    // Any count but nine from six on reads the first six.
    static constexpr unsigned extras[] = {0, 0, 0, 0, 0, 1, 2, 4, 5};
    const unsigned extra = s.one_of(extras);
    Call c;
    c.args.push_back(fuzzgen::square_matrix(s, z.n));
    c.args.push_back(vector(s, z.n, 1.0));
    c.args.push_back(fuzzgen::square_matrix(s, z.n));
    c.args.push_back(vector(s, z.n, 1.0));
    c.args.push_back(samples(s, random_values(s, z.N, 2.0)));
    c.args.push_back(vector(s, z.n, 1.0));
    for (unsigned e = extra; e > 0; --e)
        c.args.push_back(fuzzcall::any_array(s.in));
    return c;
}

// ---- The limits ------------------------------------------------------------

// One interval of about 2^24 whole steps, with n of 0 or 1: at the cap, one
// step beyond it, far beyond (where dt / h leaves the int range), with and
// without a remainder, with and without a delay. Calls at or below the cap
// walk the chain of powers 2^24 times, some seconds in the instrumented
// build: one value of one byte and one of another ask for them (not 0 or
// 255, which mutations favour). A base step that is no binary fraction (the
// last two) may give one step less than asked for, so it is asked for one
// more.
inline Call near_cap(Source &s)
{
    static constexpr double steps[] = {1.0, 0.5, 0x1p-10, 0x1p-20, 0x1p-24, 2.0, 1e-7, 0.1};
    const unsigned which = s.pick(8);
    const double h = steps[which];
    const unsigned b = s.in.byte();
    static constexpr double beyond[] = {
        1, 2, 3, 16, 1e3, 2147483647.0 - 16777216.0, 2147483648.0 - 16777216.0, 1e12};
    const bool at_cap = b == 0x5a && s.pick(4) == 1;
    const double k =
        at_cap ? 16777216.0 - s.pick(3) : 16777216.0 + beyond[b % 8] + (which >= 6 ? 1 : 0);
    const double rem = s.pick(3) == 0 ? 0.5 * h : 0.0;
    const double t0 = s.pick(2) == 0 ? 0.0 : 1.0;
    // With a delay of one base step the merged grid reaches the shifted time
    // of t[1] first: that interval is one step shorter than t[1] - t[0].
    const bool delayed = s.pick(3) == 0;
    Vec t{t0, t0 + (k + (delayed ? 1 : 0)) * h + rem};
    if (s.pick(2) == 0)
        t.push_back(t.back() + h);  // and a short interval after it
    // n of 0 or 1: each step of the chain is one product of n x n matrices.
    Size z{static_cast<int>(s.pick(2)), static_cast<int>(t.size()), 0};
    Call c;
    c.args.push_back(fuzzgen::square_matrix(s, z.n));
    c.args.push_back(vector(s, z.n, 1.0));
    c.args.push_back(fuzzgen::square_matrix(s, z.n));
    c.args.push_back(vector(s, z.n, 1.0));
    c.args.push_back(ltisim::standalone::scalar(h));
    c.args.push_back(inputs(s, random_values(s, z.N, 1.0)));
    c.args.push_back(samples(s, t));
    c.args.push_back(ltisim::standalone::scalar(delayed ? h : 0.0));
    c.args.push_back(vector(s, z.n, 1.0));
    return c;
}

// More distinct whole-step counts than 2 GiB of tables can hold for n of
// 128 to 256: the plan refuses the call before anything of that size is
// taken. The counts 0 .. D-1 in some order, each interval exactly its count
// of steps (or half a step more). The matrices are zeros: nothing runs.
inline Call beyond_memory(Source &s)
{
    static constexpr int orders[] = {128, 181, 256};
    const int n = s.one_of(orders);
    const double entry = (static_cast<double>(n) * n + n) * 8;
    const int D = static_cast<int>(2147483648.0 / entry) + 1 + static_cast<int>(s.pick(4));
    std::vector<int> counts(D);
    for (int i = 0; i < D; ++i)
        counts[i] = i;
    switch (s.pick(3)) {
    case 0:
        std::reverse(counts.begin(), counts.end());
        break;
    case 1:
        for (int i = D - 1; i > 0; --i)
            std::swap(counts[i], counts[s.rng.below(i + 1)]);
        break;
    default:
        break;
    }
    const double h = s.pick(2) == 0 ? 1.0 : 0.5;
    const double extra = s.pick(2) == 0 ? 0.0 : 0.5 * h;
    Vec t(1, 0.0);
    for (int k : counts)
        t.push_back(t.back() + k * h + extra);
    // Below the merge tolerance a delay leaves the merged grid as it is.
    const double tau = s.pick(4) == 0 ? 5e-7 : 0.0;
    Call c;
    c.args = {ltisim::standalone::matrix(n, n),
              ltisim::standalone::matrix(n, 1),
              ltisim::standalone::matrix(n, n),
              ltisim::standalone::matrix(n, 1),
              ltisim::standalone::scalar(h),
              inputs(s, Vec(t.size(), 1.0)),
              samples(s, t),
              ltisim::standalone::scalar(tau),
              ltisim::standalone::matrix(n, 1)};
    return c;
}

// 65 to 400 states on a grid of a few samples, intervals of 0 to 0.75 with
// h = 0.5: whole-step counts of 0 and 1 only (each further step would take
// an n x n product), with and without a remainder; or the recurrence.
inline Call large_n(Source &s)
{
    const int n = s.between(65, s.pick(8) == 7 ? 400 : 160);
    const int N = 1 + static_cast<int>(s.pick(4));
    if (s.pick(3) == 0)
        return recurrence(s, Size{n, N, 0});
    const double h = 0.5;
    Vec t(1, s.pick(2) == 0 ? 0.0 : -1.0);
    while (static_cast<int>(t.size()) < N)
        t.push_back(t.back() + 0.25 * s.pick(4));
    Call c;
    c.args.push_back(fuzzgen::square_matrix(s, n));
    c.args.push_back(vector(s, n, 1.0));
    c.args.push_back(fuzzgen::square_matrix(s, n));
    c.args.push_back(vector(s, n, 1.0));
    c.args.push_back(ltisim::standalone::scalar(h));
    c.args.push_back(inputs(s, random_values(s, N, 1.0)));
    c.args.push_back(samples(s, t));
    c.args.push_back(ltisim::standalone::scalar(s.pick(2) == 0 ? 0.0 : t.back() - t.front()));
    c.args.push_back(vector(s, n, 1.0));
    return c;
}

// Base steps at the ends of the double range: intervals of no whole step, or
// of more than 2^31.
inline Call extreme_step(Source &s)
{
    static constexpr double steps[] = {4.9406564584124654e-324,
                                       2.2250738585072014e-308,
                                       1e-300,
                                       1.7976931348623157e308,
                                       1e300,
                                       1e-20};
    Call c = delayed(s, Size{states(s), static_cast<int>(s.pick(9)), 8});
    c.args[4] = ltisim::standalone::scalar(s.one_of(steps));
    return c;
}

inline Call limits(Source &s)
{
    const unsigned kind = s.pick(16);
    if (kind < 4)
        return near_cap(s);
    if (kind < 6)
        return beyond_memory(s);
    if (kind < 10)
        return large_n(s);
    return extreme_step(s);
}

// ---- One defect ------------------------------------------------------------

// The same dimensions in another class: the data block is the class's own.
inline Array other_class(Source &s, const Array &like)
{
    std::vector<std::size_t> dims{like.rows(), like.cols()};
    switch (s.pick(10)) {
    case 0:
        return ltisim::standalone::make(mxSINGLE_CLASS, dims);
    case 1:
        return ltisim::standalone::make(mxINT32_CLASS, dims);
    case 2:
        return ltisim::standalone::make(mxLOGICAL_CLASS, dims);
    case 3:
        return ltisim::standalone::make(mxCHAR_CLASS, dims);
    case 4:
        return ltisim::standalone::make(mxUINT8_CLASS, dims);
    case 5:
        return ltisim::standalone::make(mxINT64_CLASS, dims);
    case 6:
        return ltisim::standalone::make(mxDOUBLE_CLASS, dims, mxCOMPLEX);
    case 7:
        return ltisim::standalone::make(mxDOUBLE_CLASS, dims, mxREAL, true, s.pick(3));
    case 8:
        return ltisim::standalone::make(mxCELL_CLASS, dims);
    default:
        return ltisim::standalone::make(mxSTRUCT_CLASS, {1, 1});
    }
}

// Another shape: one row or column more or less, empty, rows without
// columns, a third dimension that doubles the count.
inline Array other_shape(Source &s, const Array &like)
{
    const std::size_t r = like.rows(), c = like.cols();
    if (r > 65536 || c > 65536)  // an argument with 2^31 rows and no column
        return ltisim::standalone::matrix(2, 3);
    Array a;
    switch (s.pick(7)) {
    case 0:
        a = ltisim::standalone::matrix(r + 1, c);
        break;
    case 1:
        a = ltisim::standalone::matrix(r, c + 1);
        break;
    case 2:
        a = ltisim::standalone::matrix(r > 0 ? r - 1 : 2, c);
        break;
    case 3:
        a = ltisim::standalone::matrix(0, 0);
        break;
    case 4:
        a = ltisim::standalone::matrix(r > 1 ? r : 3, 0);
        break;  // rows without columns
    case 5:
        a = ltisim::standalone::make(mxDOUBLE_CLASS, {r, c, 2});
        break;
    default:
        a = ltisim::standalone::matrix(c, r);
        break;  // transposed
    }
    fuzzgen::fill(s, a.data(), a.numel(), 1.0);
    return a;
}

inline Call defect(Source &s)
{
    Call c = s.pick(3) == 0 ? recurrence(s, Size{states(s), static_cast<int>(s.pick(9)), 0})
                            : delayed(s, Size{states(s), static_cast<int>(s.pick(9)), 8});
    const unsigned at = s.pick(static_cast<unsigned>(c.args.size()));
    switch (s.pick(8)) {
    case 7:
        c.nlhs = 3 + static_cast<int>(s.pick(3));
        break;
    case 6:
        c.args.resize(s.pick(6));
        break;
    case 2:  // a count next to the form's own: nine becomes eight or ten, others nine
        if (c.args.size() == 9 && s.pick(2) == 0) {
            c.args.pop_back();
        } else {
            const std::size_t count = c.args.size() == 9 ? 10 : 9;
            c.args.resize(std::min(c.args.size(), count));
            while (c.args.size() < count)
                c.args.push_back(fuzzcall::any_array(s.in));
        }
        break;
    case 0:
    case 1:
        c.args[at] = other_class(s, c.args[at]);
        break;
    case 3:
        c.args[at] = other_shape(s, c.args[at]);
        break;
    case 4: {  // a value the checks refuse, in h, t or tau
        static constexpr double bad[] = {0.0,
                                         -0.5,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN(),
                                         -0.0};
        Array &a = c.args[c.args.size() == 9 ? 4 + 2 * s.pick(2) : at];
        if (mxIsDouble(a.get()) && !mxIsSparse(a.get()) && a.numel() > 0)
            a.data()[s.rng.below(static_cast<int>(a.numel()))] = s.one_of(bad);
        break;
    }
    default:
        c.args[at] = fuzzcall::any_array(s.in);
        break;
    }
    return c;
}

// ---- The layout of the first byte ------------------------------------------

inline Call decode(Bytes &in)
{
    static constexpr int outputs[] = {1, 1, 1, 2, 2, 2, 0, 1};
    return fuzzgen::decode(in, old_format, defect, outputs, [](Source &s, unsigned mode) {
        return mode < 200 ? delayed(s, size(s)) : mode < 240 ? recurrence(s, size(s)) : limits(s);
    });
}

}  // namespace lagcalls
