// SPDX-License-Identifier: BSD-3-Clause
// What both fuzz targets share: a reader of the fuzzer's bytes, arguments of
// any class and shape (the earlier input format, kept as one mode of each
// target: argument lists built from nothing, or a valid template whose
// arguments the bytes mutate one by one), the choice of the instruction set
// a call runs on, and the checks every call must pass: no store into a slot
// the host did not provide, no write into an argument, no free of foreign
// memory, no error after an output was stored; and results equal, bit for
// bit, to the reference's. Reads and writes outside an argument's data are
// left to AddressSanitizer: every data block of the standalone host has its
// exact size.
#pragma once

#include <bit>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "common/simd/isa.h"
#include "host/standalone.h"

namespace fuzzcall {

using namespace ltisim::standalone;

// Sequential reader of the fuzzer's bytes; past the end it reads zeros.
class Bytes {
public:
    Bytes(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool empty() const { return pos_ >= size_; }
    // A value below n (n > 0).
    unsigned below(unsigned n) { return byte() % n; }

    // A double that is often a special value: signed zeros, infinities, NaN,
    // the extremes, values around the merge tolerance and the int range.
    double value()
    {
        static constexpr double specials[] = {0.0,
                                              -0.0,
                                              1.0,
                                              -1.0,
                                              0.5,
                                              2.0,
                                              0.1,
                                              0.25,
                                              3.0,
                                              10.0,
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::quiet_NaN(),
                                              1e-300,
                                              1e300,
                                              -1e300,
                                              std::numeric_limits<double>::denorm_min(),
                                              1e-6,
                                              5e-7,
                                              2e-6,
                                              1e-7,
                                              1e-9,
                                              2147483647.0,
                                              2147483648.0,
                                              -2147483649.0,
                                              4294967296.0,
                                              0.9999999,
                                              1e-16};
        constexpr unsigned count = sizeof specials / sizeof specials[0];
        const unsigned pick = byte();
        if (pick < count * 4)
            return specials[pick % count];
        if (pick < 240)
            return (static_cast<int>(byte()) - 128) / 8.0;  // small grid-friendly values
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | byte();
        return std::bit_cast<double>(bits);
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A small count, now and then 0 or one past the usual sizes.
inline std::size_t count(Bytes &in)
{
    const unsigned b = in.byte();
    return b < 200 ? b % 5 : b % 12;
}

// A real double rows x cols matrix, values drawn from the bytes.
inline ltisim::standalone::Array values(Bytes &in, std::size_t rows, std::size_t cols)
{
    ltisim::standalone::Array a = ltisim::standalone::matrix(rows, cols);
    for (std::size_t i = 0; i < rows * cols; ++i)
        a.data()[i] = in.value();
    return a;
}

// An argument of any class and shape, values drawn from the bytes.
inline ltisim::standalone::Array any_array(Bytes &in)
{
    const unsigned kind = in.below(20);
    const std::size_t rows = count(in), cols = count(in);
    switch (kind) {
    case 0:
        return ltisim::standalone::make(mxSINGLE_CLASS, {rows, cols});
    case 1:
        return ltisim::standalone::make(mxINT32_CLASS, {rows, cols});
    case 2:
        return ltisim::standalone::make(mxLOGICAL_CLASS, {rows, cols});
    case 3:
        return ltisim::standalone::make(mxCHAR_CLASS, {rows, cols});
    case 4:
        return ltisim::standalone::make(mxUINT8_CLASS, {rows, cols});
    case 5:
        return ltisim::standalone::make(mxDOUBLE_CLASS, {rows, cols}, mxCOMPLEX);
    case 6:
        return ltisim::standalone::make(mxDOUBLE_CLASS, {rows + 4, cols + 4}, mxREAL, true, 1);
    case 7:
        return ltisim::standalone::make(mxCELL_CLASS, {rows, cols});
    case 8:
        return ltisim::standalone::make(mxSTRUCT_CLASS, {1, 1});
    case 9:
        return ltisim::standalone::make(mxDOUBLE_CLASS,
                                        {std::size_t{1} << 31, 0});  // too many rows
    case 10:
        return ltisim::standalone::make(mxDOUBLE_CLASS, {rows, cols, 2});  // three dimensions
    default:
        return values(in, rows, cols);
    }
}

// Replaces some arguments of a valid template: a value, a shape, a class.
inline void mutate(Bytes &in, std::vector<ltisim::standalone::Array> &args)
{
    const unsigned edits = in.below(4);
    for (unsigned e = 0; e < edits && !args.empty(); ++e) {
        ltisim::standalone::Array &a = args[in.below(static_cast<unsigned>(args.size()))];
        const unsigned how = in.below(4);
        if (how == 0 || !mxIsDouble(a.get()) || mxIsSparse(a.get()) || a.numel() == 0) {
            a = any_array(in);
        } else {
            // Keep the shape, change some values.
            const unsigned changes = 1 + in.below(3);
            for (unsigned c = 0; c < changes; ++c)
                a.data()[in.below(static_cast<unsigned>(a.numel()))] = in.value();
        }
    }
}

[[noreturn]] inline void fault(const char *what)
{
    std::fprintf(stderr, "fuzz fault: %s\n", what);
    std::abort();
}

// fault() with a printf-style message.
[[noreturn]] inline void faultf(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
inline void faultf(const char *format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    fault(message);
}

// The instruction set the next call runs on: pick 0 leaves the choice to the
// kernels (the best one the processor offers), 1 on ask for the sets of the
// whole list (cmake/simd_sets.cmake: generic, sse2, avx2, neon, ...) through
// LTISIM_SIMD (a set this machine lacks falls back to the best). When LTISIM_SIMD is already set as the program starts, that
// set stays: whoever set it wants every input run on it.
inline void use_isa(unsigned pick)
{
    static const bool fixed = std::getenv("LTISIM_SIMD") != nullptr;
#define FUZZ_SET_NAME(set) #set,
    static constexpr const char *sets[] = {nullptr, LTISIM_SIMD_ALL_SETS(FUZZ_SET_NAME)};
#undef FUZZ_SET_NAME
    if (fixed)
        return;
    const char *set = sets[pick % (sizeof sets / sizeof sets[0])];
    if (set != nullptr)
        setenv("LTISIM_SIMD", set, 1);
    else
        unsetenv("LTISIM_SIMD");
}

// An argument of the class and shape the modules read: real, full, double,
// two dimensions (an N-D array is refused, not read as a matrix), counts
// that fit an int.
inline bool real_double(const ltisim::standalone::Array &a)
{
    return mxIsDouble(a.get()) && !mxIsComplex(a.get()) && !mxIsSparse(a.get()) &&
           mxGetNumberOfDimensions(a.get()) == 2 && a.rows() <= INT_MAX && a.cols() <= INT_MAX;
}

// Two results agree when their bits do, or when both are NaN: the sign and
// payload of a NaN that arithmetic makes are the processor's choice.
inline bool same(double a, double b)
{
    if (a != a || b != b)
        return a != a && b != b;
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Compares count results with the reference's; the first difference is a
// fault that names the output, the element and both values.
inline void expect_same(const char *output, const double *got, const std::vector<double> &want,
                        std::size_t count)
{
    if (want.size() != count)
        faultf("%s: %zu elements, the reference has %zu", output, count, want.size());
    for (std::size_t i = 0; i < count; ++i)
        if (!same(got[i], want[i]))
            faultf("%s differs from the reference at element %zu: %a (%.17g) instead of %a "
                   "(%.17g)",
                   output, i, got[i], got[i], want[i], want[i]);
}

// Calls entry and checks what any call must respect. Returns the result
// for checks of the module's own.
inline ltisim::standalone::CallResult
checked_call(ltisim::standalone::MexFunction entry, int nlhs,
             const std::vector<ltisim::standalone::Array> &args)
{
    ltisim::standalone::CallResult r = ltisim::standalone::call(entry, nlhs, args);
    if (r.stored_beyond_slots)
        fault("stored an output into a slot the host did not provide");
    if (r.modified_arguments)
        fault("wrote into an argument");
    if (r.bad_frees != 0)
        fault("freed memory it did not obtain");
    if (r.error_after_store)
        fault("raised an error after storing an output");
    if (!r.ok && r.error.empty())
        fault("raised an empty error message");
    if (r.ok && !r.outputs[0])
        fault("returned without storing the first output");
    return r;
}

// ---- Ensembles --------------------------------------------------------------
//
// A call with an argument of three dimensions is an ensemble: page k of each
// output must be, to the bit, the two-dimensional call with page k of every
// paged argument (and the shared ones as they are), and the ensemble is
// accepted exactly when every such call is. Checked against the entry point
// itself, whose two-dimensional calls the references check.

// The pages of a call's first `read` arguments: pageable[i] is '1' where
// argument i may hold pages, 's' where each page must be 1 x 1, '0' where it
// may not. Empty (no value) for a call without three-dimensional arguments
// or with an argument that is not a real dense double (the plain checks
// judge those); refuse set for one that must be refused whatever its values.
struct Ensemble {
    bool refuse = false;
    int K = 0;
    std::vector<std::vector<Array>> pages;  // the call of each page
};

inline bool ensemble_of(const std::vector<Array> &args, std::size_t read, const char *pageable,
                        Ensemble &e)
{
    bool any = false;
    for (std::size_t i = 0; i < read && i < args.size(); ++i) {
        const mxArray *a = args[i].get();
        if (!(mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a)))
            return false;
        any = any || mxGetNumberOfDimensions(a) > 2;
    }
    if (!any)
        return false;
    e = Ensemble{};
    std::size_t K = 0;
    bool paged = false;
    for (std::size_t i = 0; i < read; ++i) {
        const mxArray *a = args[i].get();
        const std::size_t d = mxGetNumberOfDimensions(a);
        if (d == 2)
            continue;
        const mwSize *size = mxGetDimensions(a);
        if (d > 3 || pageable[i] == '0' || (pageable[i] == 's' && size[0] * size[1] != 1) ||
            (paged && size[2] != K) || size[0] > INT_MAX || size[1] > INT_MAX) {
            e.refuse = true;
            return true;
        }
        K = size[2];
        paged = true;
    }
    e.K = static_cast<int>(K);
    for (std::size_t k = 0; k < K; ++k) {
        std::vector<Array> call;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const mxArray *a = args[i].get();
            if (i >= read || mxGetNumberOfDimensions(a) == 2) {
                call.push_back(args[i]);
                continue;
            }
            const mwSize *size = mxGetDimensions(a);
            const std::size_t count = size[0] * size[1];
            const double *data = mxGetPr(a) + k * count;
            call.push_back(matrix(size[0], size[1], std::vector<double>(data, data + count)));
        }
        e.pages.push_back(std::move(call));
    }
    return true;
}

// Calls the ensemble and each of its pages; faults where they disagree.
inline void check_ensemble(MexFunction entry, int nlhs, const std::vector<Array> &args,
                           const Ensemble &e)
{
    const CallResult r = checked_call(entry, nlhs, args);
    if (e.refuse) {
        if (r.ok)
            fault("accepted an ensemble whose pages are not the module's (dimensions, counts)");
        return;
    }
    for (int k = 0; k < e.K; ++k) {
        const CallResult page = checked_call(entry, nlhs, e.pages[static_cast<std::size_t>(k)]);
        if (page.ok != r.ok)
            faultf("page %d alone was %s, the ensemble %s: %s", k + 1,
                   page.ok ? "accepted" : "refused", r.ok ? "accepted" : "refused",
                   (page.ok ? r.error : page.error).c_str());
        if (!r.ok)
            return;
        for (std::size_t o = 0; o < page.outputs.size() && o < r.outputs.size(); ++o) {
            if (!page.outputs[o])
                continue;
            if (!r.outputs[o])
                fault("an ensemble's output is missing");
            const mxArray *got = r.outputs[o].get();
            const std::size_t rows = page.outputs[o].rows(), cols = page.outputs[o].cols();
            const mwSize *size = mxGetDimensions(got);
            const std::size_t d = mxGetNumberOfDimensions(got);
            if (size[0] != rows || (d == 2 ? mxGetN(got) : size[1]) != cols ||
                (e.K != 1 && (d != 3 || size[2] != static_cast<std::size_t>(e.K))))
                fault("an ensemble's output has the wrong shape");
            const double *want = page.outputs[o].data();
            const double *have = mxGetPr(got) + static_cast<std::size_t>(k) * rows * cols;
            for (std::size_t i = 0; i < rows * cols; ++i)
                if (std::bit_cast<std::uint64_t>(have[i]) != std::bit_cast<std::uint64_t>(want[i]))
                    faultf("page %d of output %zu differs from its own call at element %zu: %a "
                           "instead of %a",
                           k + 1, o + 1, i, have[i], want[i]);
        }
    }
}

}  // namespace fuzzcall
