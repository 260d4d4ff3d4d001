// SPDX-License-Identifier: BSD-3-Clause
// A plug-in with deliberate memory errors and undefined behaviour, built
// with the same compiler and sanitizer flags as the sanitized plug-ins and
// loaded into the same octave-cli (scripts/octave-sanitize). Each faulty
// call must end the session with the sanitizer's report; the sound call
// must not. Otherwise the run of the real tests under the sanitizers
// proves nothing.
//
//   y = sanitizer_canary ("sound", x)            sum of x
//   sanitizer_canary ("argument-overflow", x)    reads x(end+1)
//   sanitizer_canary ("calloc-overflow", x)      reads one past an mxCalloc block
//   sanitizer_canary ("use-after-free", x)       reads an mxCalloc block after mxFree
//   sanitizer_canary ("signed-overflow", x)      int(x(1)) + INT_MAX
#include <mex.h>

#include <climits>
#include <cstring>

namespace {

// Kept out of line so that the optimiser sees neither the bounds nor the
// values of what it reads.
__attribute__((noinline)) double read_at(const double *p, mwSize k) { return p[k]; }
__attribute__((noinline)) int add(int a, int b) { return a + b; }

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    (void)nlhs;
    if (nrhs != 2 || !mxIsChar(prhs[0]) || !mxIsDouble(prhs[1]) || mxIsComplex(prhs[1]) ||
        mxGetNumberOfElements(prhs[1]) == 0)
        mexErrMsgTxt("usage: sanitizer_canary (mode, x) with x a nonempty real double array");
    char mode[32];
    if (mxGetString(prhs[0], mode, sizeof mode) != 0)
        mexErrMsgTxt("unknown mode");
    const double *x = mxGetPr(prhs[1]);
    const mwSize n = mxGetNumberOfElements(prhs[1]);

    double result = 0;
    if (std::strcmp(mode, "sound") == 0) {
        for (mwSize k = 0; k < n; ++k)
            result += read_at(x, k);
    } else if (std::strcmp(mode, "argument-overflow") == 0) {
        result = read_at(x, n);
    } else if (std::strcmp(mode, "calloc-overflow") == 0) {
        double *block = static_cast<double *>(mxCalloc(n, sizeof(double)));
        result = read_at(block, n);
        mxFree(block);
    } else if (std::strcmp(mode, "use-after-free") == 0) {
        double *block = static_cast<double *>(mxCalloc(n, sizeof(double)));
        mxFree(block);
        result = read_at(block, 0);
    } else if (std::strcmp(mode, "signed-overflow") == 0) {
        result = add(static_cast<int>(x[0]), INT_MAX);
    } else {
        mexErrMsgTxt("unknown mode");
    }
    plhs[0] = mxCreateDoubleScalar(result);
}
