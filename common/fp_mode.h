// SPDX-License-Identifier: BSD-3-Clause
// The floating-point mode a call runs in, whatever its caller's thread had:
// round to nearest, no flush of subnormal results to zero, subnormal
// operands read as they are, no default-NaN substitution, every exception
// masked. Another module of the process may have changed the thread's mode
// (a library built with fast-math sets flush-to-zero when it loads; a
// plug-in may set any rounding direction or unmask a trap); the same bits
// on every machine need IEEE's default, and an unmasked trap would end the
// host at the first NaN.
//
//     {
//         ltisim::PinnedFloatingPoint pinned;   // the call's mode from here
//         ...                                   // the caller's mode is back
//     }                                         // on return and on a throw
//
// Exception flags raised during the call are not passed on to the caller
// (re-raising one the caller unmasked would trap): the caller finds its own
// flags as it left them. x86-64 (MXCSR; no x87 arithmetic is used there),
// AArch64 (FPCR), elsewhere the C library's default environment.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#elif defined(__aarch64__)
#include <cstdint>
#else
#include <cfenv>
#endif

namespace ltisim {

class PinnedFloatingPoint {
public:
#if defined(__x86_64__) || defined(_M_X64)
    // Every exception masked (bits 7-12), round to nearest (13-14 clear),
    // no flush-to-zero (15) or denormals-are-zero (6), no flags.
    static constexpr unsigned int mode = 0x1F80;
    PinnedFloatingPoint() : saved_(_mm_getcsr())
    {
        if (saved_ != mode)
            _mm_setcsr(mode);
    }
    ~PinnedFloatingPoint()
    {
        if (saved_ != mode)
            _mm_setcsr(saved_);
    }

private:
    unsigned int saved_;
#elif defined(__aarch64__)
    // Round to nearest (RMode 0), no flush-to-zero (FZ, FZ16), no default
    // NaN (DN), IEEE half precision, no alternate handling, traps disabled.
    static constexpr std::uint64_t mode = 0;
    PinnedFloatingPoint() : saved_(read())
    {
        if (saved_ != mode)
            write(mode);
    }
    ~PinnedFloatingPoint()
    {
        if (saved_ != mode)
            write(saved_);
    }

private:
    static std::uint64_t read()
    {
        std::uint64_t value;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
        return value;
    }
    static void write(std::uint64_t value) { __asm__ __volatile__("msr fpcr, %0" : : "r"(value)); }
    std::uint64_t saved_;
#else
    PinnedFloatingPoint()
    {
        std::fegetenv(&saved_);
        std::fesetenv(FE_DFL_ENV);
    }
    ~PinnedFloatingPoint() { std::fesetenv(&saved_); }

private:
    std::fenv_t saved_;
#endif

public:
    PinnedFloatingPoint(const PinnedFloatingPoint &) = delete;
    PinnedFloatingPoint &operator=(const PinnedFloatingPoint &) = delete;
};

}  // namespace ltisim
