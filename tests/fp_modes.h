// SPDX-License-Identifier: BSD-3-Clause
// Floating-point modes that another module of the process may leave on the
// caller's thread (a library built with fast-math sets flush-to-zero when it
// loads; a plug-in may set any rounding direction), set for a scope as a
// test's caller would, and the mode register as the thread has it.
#pragma once

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <vector>

#include "ltisim/error.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace testsupport {

struct FloatingPointMode {
    const char *name;
    int rounding;  // FE_TONEAREST, FE_UPWARD, ...
    bool flush;    // subnormals flushed to zero (and read as zero on x86-64)
};

inline constexpr FloatingPointMode hostile_modes[] = {
    {"flush to zero, denormals are zero", FE_TONEAREST, true},
    {"upward", FE_UPWARD, false},
    {"downward", FE_DOWNWARD, false},
    {"toward zero", FE_TOWARDZERO, false},
    {"toward zero, flush to zero", FE_TOWARDZERO, true},
};

// The thread's mode register: MXCSR, FPCR, or the rounding direction.
inline std::uint64_t mode_register()
{
#if defined(__x86_64__) || defined(_M_X64)
    return _mm_getcsr() & ~0x3Fu;  // without the exception flags
#elif defined(__aarch64__)
    std::uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
#else
    return static_cast<std::uint64_t>(std::fegetround());
#endif
}

// Sets a mode for its lifetime; set() is the register as it was left.
class CallerMode {
public:
    explicit CallerMode(const FloatingPointMode &mode)
    {
        std::fegetenv(&saved_);
        std::fesetround(mode.rounding);
        if (mode.flush) {
#if defined(__x86_64__) || defined(_M_X64)
            _mm_setcsr(_mm_getcsr() | 0x8040u);  // flush-to-zero, denormals-are-zero
#elif defined(__aarch64__)
            const std::uint64_t fz = mode_register() | (std::uint64_t{1} << 24);
            __asm__ __volatile__("msr fpcr, %0" : : "r"(fz));
#endif
        }
        set_ = mode_register();
    }
    ~CallerMode() { std::fesetenv(&saved_); }
    CallerMode(const CallerMode &) = delete;
    CallerMode &operator=(const CallerMode &) = delete;
    std::uint64_t set() const { return set_; }

private:
    std::fenv_t saved_;
    std::uint64_t set_;
};

// bits(threads), a module's calls as bit patterns, gives in each hostile
// mode on 1 and 4 threads what it gives in the clean one, and the mode set
// is there again after it and after fail() (a call that throws
// ltisim::Error). Skipped where the mode register cannot be set (valgrind
// keeps it as it is).
template <typename Bits, typename Fail>
void expect_same_bits_in_every_mode(Bits bits, Fail fail)
{
    const std::vector<std::uint64_t> clean = bits(1);
    const std::uint64_t clean_mode = mode_register();
    for (const FloatingPointMode &mode : hostile_modes) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << mode.name << ", " << threads << " threads");
            const CallerMode set(mode);
            if (set.set() == clean_mode)
                GTEST_SKIP() << "the mode register cannot be set here";
            volatile double tiny = 1e-300, small = 1e-10;
            ASSERT_EQ(tiny * small == 0.0, mode.flush);  // the mode is in force here
            EXPECT_EQ(bits(threads), clean);
            EXPECT_EQ(mode_register(), set.set());
            EXPECT_THROW(fail(), ltisim::Error);
            EXPECT_EQ(mode_register(), set.set());
        }
    }
}

}  // namespace testsupport
