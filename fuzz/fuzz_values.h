// SPDX-License-Identifier: BSD-3-Clause
// Structure-aware generation for the fuzz targets: valid calls are built
// from a handful of the fuzzer's bytes. The bytes make every decision (sizes,
// shapes, grid style, base step, delay, which values are special) and seed a
// small generator that supplies the bulk values of long grids and large
// matrices, so that a mutation of one byte changes one decision and an input
// of a few dozen bytes can describe a grid of thousands of samples.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_call.h"
#include "tests/test_support.h"

namespace fuzzgen {

using namespace ltisim::standalone;

using fuzzcall::Bytes;
using ltisim::standalone::Array;
using Vec = std::vector<double>;

constexpr double tolerance = 1e-6;  // lagsim's merge tolerance
constexpr int step_cap = 16777216;  // lagsim's whole base steps per interval, 2^24

// splitmix64, the tests' generator: the same numbers on every platform and
// compiler.
using Rng = testsupport::Random;

// What a decoder draws from: the bytes for decisions, the generator (seeded
// by two of them) for bulk values.
class Source {
public:
    explicit Source(Bytes &bytes) : in(bytes), rng(seed(bytes)) {}
    Bytes &in;
    Rng rng;

    unsigned pick(unsigned n) { return in.below(n); }
    // lo .. hi inclusive, from two bytes.
    int between(int lo, int hi)
    {
        const unsigned v = static_cast<unsigned>(in.byte()) << 8 | in.byte();
        return lo + static_cast<int>(v % static_cast<unsigned>(hi - lo + 1));
    }
    template <class T, std::size_t K>
    T one_of(const T (&options)[K])
    {
        return options[in.below(static_cast<unsigned>(K))];
    }

private:
    static std::uint64_t seed(Bytes &bytes)
    {
        const std::uint64_t hi = bytes.byte();
        return hi << 8 | bytes.byte();
    }
};

// ---- Values ----------------------------------------------------------------

// Fills count values: a kind chosen by the bytes (uniform in [-scale, scale],
// exact dyadic values, zeros, values from the bytes, large and tiny
// magnitudes, values within a factor 2 of overflow, subnormals), then now and
// then a few entries replaced by the bytes' special values (NaN, infinities,
// -0, extremes).
inline void fill(Source &s, double *v, std::size_t count, double scale)
{
    if (count == 0)
        return;
    const unsigned kind = s.pick(12);
    for (std::size_t i = 0; i < count; ++i) {
        switch (kind) {
        case 0:
            v[i] = 0.0;
            break;
        case 1:
            v[i] = (s.rng.below(17) - 8) * 0.125;
            break;  // products stay exact
        case 2:
            v[i] = i < 16 ? s.in.value() : s.rng.uniform(-scale, scale);
            break;
        case 3:
            v[i] = s.rng.uniform(-1, 1) * 1e300;
            break;
        case 4:
            v[i] = s.rng.uniform(-1, 1) * 1e-300;
            break;
        case 5:
            v[i] = s.rng.uniform(-1, 1) * DBL_MAX;
            break;
        case 6:
            v[i] = s.rng.uniform(-1, 1) * 0x1p-1030;
            break;  // subnormal
        default:
            v[i] = s.rng.uniform(-scale, scale);
            break;
        }
    }
    if (s.pick(4) == 3)
        for (unsigned k = 1 + s.pick(3); k > 0; --k)
            v[s.rng.below(static_cast<int>(count > 0x7fffffff ? 0x7fffffff : count))] =
                s.in.value();
}

// Fills a square n x n matrix (column-major): mostly as fill() does, scaled
// by `scale`; now and then the identity, a diagonal, or the identity plus
// small entries, whose powers stay bounded for any count.
inline void fill_square(Source &s, double *v, int n, double scale)
{
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    switch (s.pick(10)) {
    case 0:
        for (int r = 0; r < n; ++r)
            v[r + static_cast<std::size_t>(r) * n] = 1.0;
        break;
    case 1:
        for (int r = 0; r < n; ++r)
            v[r + static_cast<std::size_t>(r) * n] = s.rng.uniform(-1, 1);
        break;
    case 2:
        for (std::size_t i = 0; i < nn; ++i)
            v[i] = s.rng.uniform(-1e-3, 1e-3);
        for (int r = 0; r < n; ++r)
            v[r + static_cast<std::size_t>(r) * n] += 1.0;
        break;
    default:
        fill(s, v, nn, scale);
        break;
    }
}

// A scale for the entries of an n x n matrix: about 1/n keeps powers from
// growing, larger ones let them overflow.
inline double square_scale(Source &s, int n)
{
    static constexpr double factors[] = {1.0, 1.0, 1.0, 0.5, 2.0, 4.0, 0.01, 1.0};
    return s.one_of(factors) / (n > 0 ? n : 1);
}

// ---- Shapes ----------------------------------------------------------------

// A real double array of rows x cols (mxGetM, mxGetN): mostly
// two-dimensional, now and then with the columns spread over two trailing
// dimensions (an N-D array, which the modules refuse) or with a trailing
// singleton (which the host drops). Zero-filled.
inline Array shaped(Source &s, std::size_t rows, std::size_t cols)
{
    switch (s.pick(10)) {
    case 7:
        if (cols > 1) {
            std::size_t a = 1 + static_cast<std::size_t>(s.rng.below(static_cast<int>(cols)));
            while (cols % a != 0)
                --a;
            return ltisim::standalone::make(mxDOUBLE_CLASS, {rows, a, cols / a});
        }
        return ltisim::standalone::make(mxDOUBLE_CLASS, {rows, cols, 1});
    case 8:
        return ltisim::standalone::make(mxDOUBLE_CLASS, {rows, cols, 1});
    case 9:
        if (cols == 0)
            return ltisim::standalone::make(mxDOUBLE_CLASS, {rows, 3, 0});
        [[fallthrough]];
    default:
        return ltisim::standalone::matrix(rows, cols);
    }
}

// An n x n matrix of the shapes above, filled to a scale that keeps its
// products finite most of the time.
inline Array square_matrix(Source &s, int n)
{
    Array a = shaped(s, n, n);
    fill_square(s, a.data(), n, square_scale(s, n));
    return a;
}

// An argument that lagsim reads as n values: a column or a row (now and then
// an N-D array of them, refused); when n is 0 any empty array.
inline Array lag_vector(Source &s, std::size_t n)
{
    if (n == 0) {
        static constexpr std::size_t empties[][2] = {{0, 0}, {0, 0}, {1, 0},
                                                     {0, 1}, {0, 3}, {3, 0}};
        const std::size_t *e = empties[s.pick(6)];
        return ltisim::standalone::matrix(e[0], e[1]);
    }
    switch (s.pick(8)) {
    case 0:
    case 1:
    case 2:
        return shaped(s, n, 1);
    case 7:
        return ltisim::standalone::make(mxDOUBLE_CLASS, {n, 1, 1});
    default:
        return shaped(s, 1, n);
    }
}

// ---- Grids -----------------------------------------------------------------

// A whole-step count for one interval: mostly a few, now and then up to cap.
inline int step_count(Rng &rng, int cap)
{
    const int tier = rng.below(10);
    const int c = tier < 4   ? rng.below(4)
                  : tier < 7 ? 4 + rng.below(13)
                  : tier < 9 ? 17 + rng.below(48)
                             : rng.below(cap + 1);
    return c < cap ? c : cap;
}

// How one interval is drawn. Kinds:
//   0  k whole base steps exactly (remainder 0 when h and the times are dyadic)
//   1  k steps and a fraction of one
//   2  a repeated time
//   3  a few tenths of a microsecond, around the merge tolerance
//   4  the merge tolerance itself, or one ulp off it
//   5  a decimal length, which no dyadic h divides
//   6  just short of k whole steps (the count is k - 1, the remainder almost h)
//   7  the cap of whole steps, or a little more than it
inline double interval(Rng &rng, int kind, double h, int cap)
{
    static constexpr double fractions[] = {0.5, 0.25, 1.0 / 3, 0.999999, 1e-3, 0.1, 0.75};
    static constexpr double decimals[] = {0.1, 0.01, 0.3, 0.7, 1.1, 0.001};
    switch (kind) {
    case 0:
        return step_count(rng, cap) * h;
    case 1:
        return (step_count(rng, cap) + fractions[rng.below(7)]) * h;
    case 2:
        return 0.0;
    case 3:
        return (1 + rng.below(20)) * 1e-7;
    case 4: {
        const double near[] = {tolerance, std::nextafter(tolerance, 0.0),
                               std::nextafter(tolerance, 1.0), 2 * tolerance, 0.5 * tolerance};
        return near[rng.below(5)];
    }
    case 5:
        return decimals[rng.below(6)];
    case 6:
        return (1 + step_count(rng, cap)) * h * (1 - 0x1.0p-52);
    default:
        return (cap + (rng.below(2) == 0 ? 0.0 : 0.5)) * h;
    }
}

// N non-decreasing sample times for base step h, no interval taking more
// than about cap whole steps. Styles: one interval repeated (cumulative
// sums), a range t0 + i*inc, a linspace, intervals of mixed kinds, clusters
// of repeated and sub-microsecond times, many distinct step counts, and
// intervals picked by the bytes one by one. The first time is 0 or near it
// for a grid that a delay will shift (its samples must reach the delay, and
// its first shifted time must not come before it), and otherwise now and
// then far from 0, where the times are coarse (an ulp of 1e9 is 1.2e-7).
inline Vec times(Source &s, int N, double h, int cap, bool near_zero = false)
{
    static constexpr double origins[] = {0.0, 0.0,  0.0, 0.0,  0.0, 1.0,       -1.0,   0.5,
                                         1e3, -1e3, 1e6, -1e6, 1e9, 1048576.0, 2.5e-7, 1e12};
    static constexpr double near[] = {0.0, 0.0, 0.0, 0.0, 2.5e-7, 1e-7, -3e-7, -1e-6};
    Vec t(static_cast<std::size_t>(N));
    if (N == 0)
        return t;
    t[0] = near_zero ? s.one_of(near) : s.one_of(origins);
    Rng &rng = s.rng;
    const unsigned style = s.pick(9);
    // Kinds allowed in the mixed styles: a mask from the bytes, never empty.
    unsigned mask = s.in.byte();
    if (mask == 0)
        mask = 0x3f;
    // No interval longer than cap whole steps and a half: the tables are
    // built step by step up to the longest one.
    const double longest = (cap + 0.5) * h;
    auto at_most = [longest](double dt) { return dt < longest ? dt : longest; };
    auto mixed = [&]() {
        int kind;
        do
            kind = rng.below(8);
        while ((mask >> kind & 1u) == 0);
        return at_most(interval(rng, kind, h, cap));
    };
    switch (style) {
    case 0: {
        const double dt = at_most(interval(rng, static_cast<int>(s.pick(8)), h, cap));
        for (int i = 1; i < N; ++i)
            t[i] = t[i - 1] + dt;
        break;
    }
    case 1: {
        const double inc = at_most(interval(rng, static_cast<int>(s.pick(8)), h, cap));
        for (int i = 1; i < N; ++i)
            t[i] = t[0] + i * inc;
        break;
    }
    case 2: {
        const double inc = at_most(interval(rng, static_cast<int>(s.pick(8)), h, cap));
        const double end = t[0] + (N - 1) * inc;
        for (int i = 1; i < N; ++i)
            t[i] = t[0] + (end - t[0]) * i / (N - 1);
        break;
    }
    case 3:
    case 4:
        for (int i = 1; i < N; ++i)
            t[i] = t[i - 1] + mixed();
        break;
    case 5:
        // Clusters: repeats and steps of a tenth of a microsecond, then a gap.
        for (int i = 1; i < N; ++i)
            t[i] = t[i - 1] + (rng.below(4) == 0 ? at_most(interval(rng, rng.below(2), h, cap))
                                                 : rng.below(3) * 1e-7);
        break;
    case 6: {
        // Many distinct counts: interval i takes (i * stride) mod (cap + 1)
        // steps, with or without a remainder.
        const int stride = 1 + static_cast<int>(s.pick(7));
        const double extra = s.pick(2) == 0 ? 0.0 : 0.5;
        for (int i = 1; i < N; ++i)
            t[i] = t[i - 1] + (static_cast<long long>(i) * stride % (cap + 1) + extra) * h;
        break;
    }
    case 7:
        for (int i = 1; i < N; ++i)
            t[i] = t[i - 1] + at_most(interval(rng, static_cast<int>(s.pick(8)), h, cap));
        break;
    default:
        // Integer times, a common grid that suits no dyadic base step below 1.
        for (int i = 1; i < N; ++i)
            t[i] = t[i - 1] + at_most(rng.below(3));
        break;
    }
    return t;
}

// ---- The layout of the first byte -------------------------------------------

// A call: its arguments and the number of outputs requested.
struct Call {
    std::vector<Array> args;
    int nlhs = 1;
};

// The first byte, as both targets read it: below 20 the earlier format, on
// the instruction set the byte picks; from 20 on, the next byte picks the
// set, then below 40 a call with one defect, and from 40 on a valid call
// that valid(s, mode) makes, its number of outputs drawn first.
template <class OldFormat, class Defect, class Valid, std::size_t K>
Call decode(Bytes &in, OldFormat old_format, Defect defect, const int (&outputs)[K], Valid valid)
{
    const unsigned mode = in.byte();
    if (mode < 20) {
        fuzzcall::use_isa(mode);
        return old_format(in);
    }
    fuzzcall::use_isa(in.byte());
    Source s(in);
    if (mode < 40)
        return defect(s);
    const int nlhs = s.one_of(outputs);
    Call c = valid(s, mode);
    c.nlhs = nlhs;
    return c;
}

}  // namespace fuzzgen
