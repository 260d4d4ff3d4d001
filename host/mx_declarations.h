// SPDX-License-Identifier: BSD-3-Clause
// The host operations the modules call, as the standalone host declares
// them; the includer defines mwSize first (the array-size type of its API).
// Shared by host/mex_api.h and the stand-in MATLAB header of the build tests.
//
// The operations whose arguments or results are mwSize (mxCreateNumericArray,
// mxGetNumberOfDimensions, mxGetDimensions) have one entry point per API
// variant in MATLAB's libraries, <name>_730 and <name>_700; the stand-in
// header maps the plain names onto them, as MATLAB's own headers do
// (docs/matlab.md). Every other operation keeps its plain name and its
// types in both variants: counts and sizes as size_t, the dimensions of
// mxCreateUninitNumericMatrix and mxCreateUninitNumericArray included.
//
// For the standalone host they live in namespace ltisim::standalone, C++
// names that cannot clash with a real host's library of the same operations
// (extern "C" mxGetM and the rest) loaded in the same process. The stand-in
// MATLAB header defines LTISIM_MX_C_LINKAGE to declare them as MATLAB's
// own, in C.
#pragma once

#include <cstddef>

#if defined(LTISIM_MX_C_LINKAGE)
extern "C" {
#else
namespace ltisim::standalone {
#endif

typedef struct mxArray_tag mxArray;
typedef mwSize mwIndex;

typedef enum {
    mxUNKNOWN_CLASS = 0,
    mxCELL_CLASS,
    mxSTRUCT_CLASS,
    mxLOGICAL_CLASS,
    mxCHAR_CLASS,
    mxVOID_CLASS,
    mxDOUBLE_CLASS,
    mxSINGLE_CLASS,
    mxINT8_CLASS,
    mxUINT8_CLASS,
    mxINT16_CLASS,
    mxUINT16_CLASS,
    mxINT32_CLASS,
    mxUINT32_CLASS,
    mxINT64_CLASS,
    mxUINT64_CLASS,
    mxFUNCTION_CLASS
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX } mxComplexity;

std::size_t mxGetM(const mxArray *array);
std::size_t mxGetN(const mxArray *array);
double *mxGetPr(const mxArray *array);
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID class_id,
                              mxComplexity flag);
mxArray *mxCreateUninitNumericMatrix(std::size_t m, std::size_t n, mxClassID class_id,
                                     mxComplexity flag);
mxArray *mxCreateUninitNumericArray(std::size_t ndim, std::size_t *dims, mxClassID class_id,
                                    mxComplexity flag);
void *mxCalloc(std::size_t n, std::size_t size);
void *mxMalloc(std::size_t n);
void mxFree(void *ptr);
void mexErrMsgTxt(const char *message);
void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);
void mexWarnMsgIdAndTxt(const char *identifier, const char *format, ...);
int mexPrintf(const char *format, ...);

// Queries the entry points use to check their arguments before reading them.
bool mxIsDouble(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsSparse(const mxArray *array);
mxClassID mxGetClassID(const mxArray *array);
const char *mxGetClassName(const mxArray *array);
std::size_t mxGetNumberOfElements(const mxArray *array);
mwSize mxGetNumberOfDimensions(const mxArray *array);
const mwSize *mxGetDimensions(const mxArray *array);

#if defined(LTISIM_MX_C_LINKAGE)
}  // extern "C"
#else
}  // namespace ltisim::standalone
#endif
