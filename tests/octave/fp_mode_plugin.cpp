// SPDX-License-Identifier: BSD-3-Clause
// A plug-in that changes the floating-point mode of Octave's thread, as
// another module of the user's may: old = fp_mode (mode) sets the mode
// register (MXCSR on x86-64, FPCR on AArch64) to `mode` and returns the one
// it replaced; fp_mode () returns the register as it is. For the tests of
// octave/fp_mode_test.m only.
#include <cstdint>

#include <mex.h>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

std::uint64_t mode()
{
#if defined(__x86_64__)
    return _mm_getcsr();
#elif defined(__aarch64__)
    std::uint64_t value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
#else
    return 0;
#endif
}

void set_mode(std::uint64_t value)
{
#if defined(__x86_64__)
    _mm_setcsr(static_cast<unsigned int>(value));
#elif defined(__aarch64__)
    __asm__ __volatile__("msr fpcr, %0" : : "r"(value));
#else
    (void)value;
#endif
}

}  // namespace

extern "C" void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    const std::uint64_t before = mode();
    if (nrhs >= 1) {
        if (!mxIsNumeric(prhs[0]) || mxGetNumberOfElements(prhs[0]) != 1)
            mexErrMsgIdAndTxt("fp_mode:argument", "the mode must be one number");
        set_mode(static_cast<std::uint64_t>(mxGetScalar(prhs[0])));
    }
    plhs[0] = mxCreateDoubleScalar(static_cast<double>(before));
}
