// SPDX-License-Identifier: BSD-3-Clause
// Calls of odesim decoded from the fuzzer's bytes.
//
// The first byte chooses how the rest is read:
//   0 .. 19     the earlier format (argument lists of any count and class,
//               valid calls mutated argument by argument), on the
//               instruction set the byte picks (0: the best); the corpus from
//               before this layout was kept with a leading 0
//   20 .. 39    a valid call with one defect: an output too many, arguments
//               missing, a method that is not a scalar, each of the shape
//               tests, an argument of another class
//   40 .. 255   a valid call: zoh with seven arguments, zoh or foh with
//               eight, now and then arguments after the eighth
// From 20 on, the next byte picks the instruction set the call runs on, two
// more seed the generator of the bulk values, and (from 40) one the number
// of outputs. Decisions come before bulk values, so that a short input,
// whose missing bytes read as zeros, still makes a plain valid call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "fuzz/fuzz_values.h"

namespace odecalls {

using namespace ltisim::standalone;

using fuzzcall::Bytes;
using fuzzgen::Source;
using fuzzgen::Vec;
using ltisim::standalone::Array;

using fuzzgen::Call;

// ---- The earlier format ----------------------------------------------------

inline std::vector<Array> old_valid(Bytes &in)
{
    using fuzzcall::values;
    const std::size_t n = in.below(4), m = in.below(3), p = in.below(3), L = in.below(7);
    std::vector<Array> args{values(in, n, n), values(in, n, m), values(in, p, n), values(in, p, m),
                            values(in, L, m), values(in, L, 1), values(in, 1, n)};
    if (in.below(2) == 0)
        args.push_back(ltisim::standalone::scalar(in.value()));
    for (unsigned extra = in.below(4) == 0 ? 1 + in.below(3) : 0; extra > 0; --extra)
        args.push_back(fuzzcall::any_array(in));
    return args;
}

inline Call old_format(Bytes &in)
{
    Call c;
    c.nlhs = static_cast<int>(in.below(4));
    if (in.below(4) == 0) {
        for (unsigned k = in.below(11); k > 0; --k)
            c.args.push_back(fuzzcall::any_array(in));
    } else {
        c.args = old_valid(in);
        fuzzcall::mutate(in, c.args);
    }
    return c;
}

// ---- Sizes -----------------------------------------------------------------

// States, inputs, outputs and samples, in tiers that keep one call to a
// fraction of a millisecond: each step costs about 4 n (n + m) + p (n + m).
struct Size {
    int n, m, p, L;
};

inline int few(Source &s)
{
    static constexpr int common[] = {1, 1, 1, 1, 2, 2, 2, 3, 0, 0, 4, 1, 2, 3, 5, 6};
    return s.one_of(common);
}

inline Size size(Source &s)
{
    static constexpr int states[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 8, 0, 1, 2, 3};
    const unsigned tier = s.pick(100);
    if (tier < 60)  // short: 0 to 32 samples, 8 when the bytes have run out
        return {s.one_of(states), few(s), few(s), static_cast<int>((s.pick(33) + 8) % 33)};
    if (tier < 85)  // medium
        return {static_cast<int>(s.pick(17)), few(s), few(s), s.between(0, 256)};
    if (tier < 92)  // long grids, up to a few thousand samples
        return {std::min(s.one_of(states), 4), std::min(few(s), 2), std::min(few(s), 2),
                s.pick(3) == 0 ? s.between(1025, 4096) : s.between(257, 1024)};
    if (tier < 98)  // wide: 17 to 64 states
        return {s.between(17, 64), few(s), few(s), s.between(0, 24)};
    // many inputs and outputs: working vectors beyond the stack's 4 KB
    return {s.between(0, 12), s.between(8, 48), s.between(8, 48), s.between(0, 12)};
}

// ---- Arguments -------------------------------------------------------------

inline Array filled(Source &s, std::size_t rows, std::size_t cols, double scale)
{
    Array a = fuzzgen::shaped(s, rows, cols);
    fuzzgen::fill(s, a.data(), a.numel(), scale);
    return a;
}

// L sample times as a column: the grids of fuzz_values.h for a step dt, and
// now and then a time out of order (a step back), a repeated one, or a
// non-finite one.
inline Array sample_times(Source &s, int L)
{
    static constexpr double steps[] = {0.1, 0.5, 1.0 / 64, 1e-3, 1.0, 10.0, 0.25, 1e-7};
    Vec t = fuzzgen::times(s, L, s.one_of(steps), 4);
    if (L > 1 && s.pick(4) == 3) {
        static constexpr double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         -1.0,
                                         0.0,
                                         1e300,
                                         -0.0};
        for (unsigned k = 1 + s.pick(3); k > 0; --k)
            t[s.rng.below(L)] = s.one_of(odd);
        if (s.pick(2) == 0)
            std::reverse(t.begin(), t.end());
    }
    Array a = s.pick(8) == 7
                  ? ltisim::standalone::make(mxDOUBLE_CLASS, {static_cast<std::size_t>(L), 1, 1})
                  : ltisim::standalone::matrix(L, 1);
    std::copy(t.begin(), t.end(), a.data());
    return a;
}

// The method: zoh for magnitudes below 1 (0, -0, fractions), foh for every
// other value, NaN and values beyond the int range included.
inline Array method(Source &s)
{
    static constexpr double values[] = {0.0,
                                        1.0,
                                        -0.0,
                                        0.5,
                                        -0.999999,
                                        0.9999999999999999,
                                        -1.0,
                                        2.0,
                                        std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        2147483648.0,
                                        -2147483649.0,
                                        1e300,
                                        4.9406564584124654e-324,
                                        1.0};
    Array a = s.pick(8) == 7 ? ltisim::standalone::make(mxDOUBLE_CLASS, {1, 1, 1})
                             : ltisim::standalone::matrix(1, 1);
    a.data()[0] = s.one_of(values);
    return a;
}

inline Call valid(Source &s, const Size &z)
{
    // The form first, while the bytes last: seven arguments (zoh), a method,
    // or a method and arguments after it, which are ignored.
    const unsigned form = s.pick(8);
    Array how = form >= 3 ? method(s) : Array();
    Call c;
    c.args.push_back(fuzzgen::square_matrix(s, z.n));
    c.args.push_back(filled(s, z.n, z.m, 1.0));
    c.args.push_back(filled(s, z.p, z.n, 1.0));
    c.args.push_back(filled(s, z.p, z.m, 1.0));
    c.args.push_back(filled(s, z.L, z.m, 2.0));
    c.args.push_back(sample_times(s, z.L));
    c.args.push_back(filled(s, 1, z.n, 1.0));
    if (how)
        c.args.push_back(std::move(how));
    if (form == 7)
        for (unsigned e = 1 + s.pick(3); e > 0; --e)
            c.args.push_back(fuzzcall::any_array(s.in));
    return c;
}

// ---- One defect ------------------------------------------------------------

inline Array other_class(Source &s, const Array &like)
{
    std::vector<std::size_t> dims{like.rows(), like.cols()};
    switch (s.pick(9)) {
    case 0:
        return ltisim::standalone::make(mxSINGLE_CLASS, dims);
    case 1:
        return ltisim::standalone::make(mxINT32_CLASS, dims);
    case 2:
        return ltisim::standalone::make(mxLOGICAL_CLASS, dims);
    case 3:
        return ltisim::standalone::make(mxCHAR_CLASS, dims);
    case 4:
        return ltisim::standalone::make(mxUINT16_CLASS, dims);
    case 5:
        return ltisim::standalone::make(mxDOUBLE_CLASS, dims, mxCOMPLEX);
    case 6:
        return ltisim::standalone::make(mxDOUBLE_CLASS, dims, mxREAL, true, s.pick(3));
    case 7:
        return ltisim::standalone::make(mxCELL_CLASS, dims);
    default:
        return ltisim::standalone::make(mxSTRUCT_CLASS, dims);
    }
}

inline Call defect(Source &s)
{
    const Size z{few(s), few(s), few(s), static_cast<int>(s.pick(9))};
    Call c = valid(s, z);
    const unsigned at = s.pick(static_cast<unsigned>(c.args.size()));
    const std::size_t n = z.n, m = z.m, p = z.p, L = z.L;
    switch (s.pick(10)) {
    case 9:
        c.nlhs = 3 + static_cast<int>(s.pick(3));
        break;
    case 1:
        c.args.resize(s.pick(7));
        break;
    case 2: {  // a method that is not a scalar
        static constexpr std::size_t shapes[][2] = {{1, 2}, {2, 1}, {0, 0}, {1, 0}, {2, 2}};
        const std::size_t *d = shapes[s.pick(5)];
        c.args.resize(7);
        c.args.push_back(ltisim::standalone::matrix(d[0], d[1]));
        break;
    }
    case 3: {  // the state-space test: one dimension off in A, B, C or D
        const unsigned which = s.pick(4);
        const std::size_t r[] = {n, n, p, p}, k[] = {n, m, n, m};
        c.args[which] = s.pick(2) == 0 ? ltisim::standalone::matrix(r[which] + 1, k[which])
                                       : ltisim::standalone::matrix(r[which], k[which] + 1);
        break;
    }
    case 4:  // the initial state as a column, or one value off
        c.args[6] = s.pick(2) == 0 ? ltisim::standalone::matrix(n, 1)
                                   : ltisim::standalone::matrix(1, n + 1);
        break;
    case 5:  // the times as a row, or one value off
        c.args[5] = s.pick(2) == 0 ? ltisim::standalone::matrix(1, L)
                                   : ltisim::standalone::matrix(L + 1, 1);
        break;
    case 6:  // a third dimension that doubles the count
        c.args[at] =
            ltisim::standalone::make(mxDOUBLE_CLASS, {c.args[at].rows(), c.args[at].cols(), 2});
        break;
    case 0:
    case 7:
        c.args[at] = other_class(s, c.args[at]);
        break;
    default:
        c.args[at] = fuzzcall::any_array(s.in);
        break;
    }
    return c;
}

// ---- The layout of the first byte ------------------------------------------

inline Call decode(Bytes &in)
{
    static constexpr int outputs[] = {1, 1, 1, 1, 0, 2, 1, 1};
    return fuzzgen::decode(in, old_format, defect, outputs,
                           [](Source &s, unsigned) { return valid(s, size(s)); });
}

}  // namespace odecalls
