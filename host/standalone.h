// SPDX-License-Identifier: BSD-3-Clause
// The standalone host: the host operations of host/mex_api.h in plain C++,
// for the C++ tests, fuzzers, benchmarks and for anyone who wants the
// simulators without MATLAB or Octave.
//
// What it models, as the real hosts do:
//   - arrays with a class, a complexity, a sparsity and real dimensions; the
//     data block of each array is allocated at its exact size, so that a
//     sanitizer sees any read or write past it;
//   - arrays made by mxCreateUninitNumericMatrix (or Array) filled with the NaN
//     `unwritten`, so that an element the caller failed to write shows;
//   - mxMalloc memory with every byte 0xFF, so that a double read before it
//     is written is a NaN and an int -1;
//   - mxCalloc memory, zero-filled and tracked per Scope: what a routine did
//     not free is reclaimed when the Scope ends, and counted so that a test
//     can see a routine that should have freed its scratch and did not;
//   - mexErrMsgTxt and mexErrMsgIdAndTxt ending the call, by throwing
//     ltisim::standalone::Error (with the identifier, if any);
//   - mexPrintf output and mexWarnMsgIdAndTxt warnings, captured in the
//     Scope;
//   - interrupts: a long call asks the host every few milliseconds whether
//     the user interrupted (ltisim::host::check_interrupt); here the
//     embedding program answers, through the function it sets with
//     set_interrupt_check, and a call asked to stop ends by throwing
//     ltisim::standalone::Interrupted, as a real host unwinds.
//
// Typical use:
//     ltisim::standalone::CallResult r = ltisim::standalone::call(ltisim::lag::mexFunction, 2,
//         {A, B, Ad, Bd, h, u, t, tau, x0});
//     if (r.ok) use(r.outputs[0].values());
#pragma once

#include <cstdarg>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/mex_api.h"

namespace ltisim::standalone {

// The bits of every double of an array from mxCreateUninitNumericMatrix or Array
// until its creator writes it: a quiet NaN with a payload of its own.
inline constexpr unsigned long long unwritten = 0x7FF8DEADDEADDEADull;

// Raised by mexErrMsgTxt and mexErrMsgIdAndTxt, and by the host itself when
// memory cannot be had.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string &message, std::string identifier = "")
        : std::runtime_error(message), identifier_(std::move(identifier))
    {}
    const std::string &identifier() const { return identifier_; }

private:
    std::string identifier_;
};

// Raised when the interrupt check says the user interrupted.
class Interrupted : public Error {
public:
    Interrupted() : Error("interrupted", "ltisim:interrupted") {}
};

// The question a long call asks every few milliseconds of work, on this
// thread: true stops it. Returns the function set before; nullptr (the
// start) never stops a call.
using InterruptCheck = bool (*)(void *context);
struct InterruptHook {
    InterruptCheck check = nullptr;
    void *context = nullptr;
};
InterruptHook set_interrupt_check(InterruptHook hook);

// An owning handle on a host array. Copies are deep.
class Array {
public:
    Array() = default;
    explicit Array(mxArray *adopted) : array_(adopted) {}
    Array(const Array &other);
    Array(Array &&other) noexcept : array_(other.array_) { other.array_ = nullptr; }
    Array &operator=(Array other) noexcept
    {
        std::swap(array_, other.array_);
        return *this;
    }
    ~Array();

    mxArray *get() const { return array_; }
    explicit operator bool() const { return array_ != nullptr; }

    std::size_t rows() const;
    std::size_t cols() const;  // product of every dimension after the first
    std::size_t numel() const;
    // The real part of a double array, column-major.
    std::vector<double> values() const;
    double *data() const { return mxGetPr(array_); }

private:
    mxArray *array_ = nullptr;
};

// A real double rows x cols matrix from column-major values (zeros if none
// are given).
Array matrix(std::size_t rows, std::size_t cols, std::initializer_list<double> values = {});
Array matrix(std::size_t rows, std::size_t cols, const std::vector<double> &values);
Array row(std::initializer_list<double> values);     // 1 x n
Array column(std::initializer_list<double> values);  // n x 1
Array scalar(double value);

// An array of any class and shape, zero-filled; a sparse array holds
// `nonzeros` stored elements (its data block is that long, not rows x cols).
Array make(mxClassID class_id, std::vector<std::size_t> dims, mxComplexity complexity = mxREAL,
           bool sparse = false, std::size_t nonzeros = 0);

// A warning a call gave through mexWarnMsgIdAndTxt.
struct Warning {
    std::string identifier;
    std::string message;
    bool operator==(const Warning &) const = default;
};

// Tracks the host memory of everything that runs while it is the innermost
// live Scope on its thread. Ending it reclaims what is left, as the host
// does when a call ends.
class Scope {
public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    std::size_t taken() const { return taken_; }          // mxCalloc blocks obtained
    std::size_t live() const { return blocks_.size(); }   // of those, not yet freed
    std::size_t bad_frees() const { return bad_frees_; }  // mxFree of foreign memory
    const std::string &printed() const { return printed_; }
    const std::vector<Warning> &warnings() const { return warnings_; }

private:
    friend struct ScopeAccess;
    struct Block {
        void *ptr;
        std::size_t bytes;
    };
    Scope *outer_;
    std::vector<Block> blocks_;
    std::vector<mxArray *> created_;
    std::size_t taken_ = 0;
    std::size_t bad_frees_ = 0;
    std::string printed_;
    std::vector<Warning> warnings_;
};

// What one call of a module's mexFunction did.
struct CallResult {
    bool ok = false;
    std::string error;                 // the message, when !ok
    std::string error_id;              // its identifier, when it has one
    bool interrupted = false;          // ended by the interrupt check
    std::vector<Array> outputs;        // one per output slot provided; empty where not stored
    std::string printed;               // what mexPrintf wrote
    std::vector<Warning> warnings;     // in the order given
    std::size_t unfreed = 0;           // mxCalloc blocks left for the host to reclaim
    std::size_t bad_frees = 0;         // mxFree of memory the call did not obtain
    bool stored_beyond_slots = false;  // wrote an output slot the host did not provide
    bool error_after_store = false;    // raised an error with an output already stored
    bool modified_arguments = false;   // changed the data of an argument
};

using MexFunction = void (*)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// mexErrMsgIdAndTxt (an empty identifier: mexErrMsgTxt), mexWarnMsgIdAndTxt
// and mexPrintf with their arguments as a va_list, for a host library that
// forwards those operations to this host (the Windows host, host/windows).
[[noreturn]] void error_va(const char *identifier, const char *format, std::va_list args);
void warning_va(const char *identifier, const char *format, std::va_list args);
int print_va(const char *format, std::va_list args);

// The dimensions of `array` as a plug-in of 32-bit array sizes (API 700)
// reads them (mxGetDimensions_700), for a host library that serves such
// plug-ins (host/windows): ints that live as long as the array. A dimension
// over 2^31 - 1 comes narrowed to its low 32 bits, the least a host may do
// with it: such a plug-in sees from mxGetM and mxGetN, size_t in every API
// variant, that its dimensions do not fit (common/gateway.cpp).
const int *dimensions_700(const mxArray *array);

// Calls `entry` the way a host does: `nlhs` outputs requested (at least one
// slot is provided, as MATLAB provides `ans`), the arguments in order.
CallResult call(MexFunction entry, int nlhs, const std::vector<Array> &args);

}  // namespace ltisim::standalone
