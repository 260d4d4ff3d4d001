// SPDX-License-Identifier: BSD-3-Clause
// The operations of MATLAB's libmx and libmex as C symbols, for the stand-in
// installation: enough for the MATLAB plug-ins to link. Those plug-ins are
// only linked and inspected (their exports and reported API), never run, so
// every operation here stops the process if it is ever called.
#include <cstdlib>

#include "mex.h"

namespace {
[[noreturn]] void not_a_host() { std::abort(); }
}  // namespace

extern "C" {

std::size_t mxGetM(const mxArray *) { not_a_host(); }
std::size_t mxGetN(const mxArray *) { not_a_host(); }
double *mxGetPr(const mxArray *) { not_a_host(); }
mxArray *mxCreateNumericArray(mwSize, const mwSize *, mxClassID, mxComplexity) { not_a_host(); }
mxArray *mxCreateUninitNumericMatrix(mwSize, mwSize, mxClassID, mxComplexity) { not_a_host(); }
mxArray *mxCreateUninitNumericArray(mwSize, const mwSize *, mxClassID, mxComplexity)
{
    not_a_host();
}
void *mxCalloc(std::size_t, std::size_t) { not_a_host(); }
void *mxMalloc(std::size_t) { not_a_host(); }
void mxFree(void *) { not_a_host(); }
void mexErrMsgTxt(const char *) { not_a_host(); }
void mexErrMsgIdAndTxt(const char *, const char *, ...) { not_a_host(); }
void mexWarnMsgIdAndTxt(const char *, const char *, ...) { not_a_host(); }
int mexPrintf(const char *, ...) { not_a_host(); }
bool mxIsDouble(const mxArray *) { not_a_host(); }
bool mxIsComplex(const mxArray *) { not_a_host(); }
bool mxIsSparse(const mxArray *) { not_a_host(); }
mxClassID mxGetClassID(const mxArray *) { not_a_host(); }
const char *mxGetClassName(const mxArray *) { not_a_host(); }
std::size_t mxGetNumberOfElements(const mxArray *) { not_a_host(); }
mwSize mxGetNumberOfDimensions(const mxArray *) { not_a_host(); }
const mwSize *mxGetDimensions(const mxArray *) { not_a_host(); }

}  // extern "C"
