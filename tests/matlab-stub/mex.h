// SPDX-License-Identifier: BSD-3-Clause
// A stand-in for MATLAB's mex.h, used only to build the MATLAB plug-ins
// where no MATLAB is installed (tests/matlab-stub/CMakeLists.txt,
// tests/windows/stand_in.cmake): the operations the modules call, declared
// as the standalone host declares them, in the API variant the build
// selects, as MATLAB's build tooling selects it:
//   MX_COMPAT_64 with MATLAB_MEXCMD_RELEASE  API 730 (`mex -R2017b`): mwSize
//                                            is size_t;
//   MX_COMPAT_32 alone                       API 700 (`mex
//                                            -compatibleArrayDims`): mwSize
//                                            is int.
// The operations that take or give mwSize reach the variant's own entry
// point, <name>_730 or <name>_700, as with MATLAB's headers, so that a
// plug-in imports the names a build against MATLAB imports, and a host of
// the other variant cannot bind them (docs/matlab.md says which operations
// and where that is seen).
#pragma once

#include <cstddef>

#if !defined(MATLAB_MEX_FILE)
#error "a MATLAB plug-in is compiled with MATLAB_MEX_FILE"
#endif
#if defined(MX_COMPAT_32) && !defined(MX_COMPAT_64) && !defined(MATLAB_MEXCMD_RELEASE)
typedef int mwSize;  // API 700
#define mxCreateNumericArray mxCreateNumericArray_700
#define mxGetNumberOfDimensions mxGetNumberOfDimensions_700
#define mxGetDimensions mxGetDimensions_700
#elif defined(MX_COMPAT_64) && !defined(MX_COMPAT_32) && defined(MATLAB_MEXCMD_RELEASE)
typedef std::size_t mwSize;  // API 730
#define mxCreateNumericArray mxCreateNumericArray_730
#define mxGetNumberOfDimensions mxGetNumberOfDimensions_730
#define mxGetDimensions mxGetDimensions_730
#else
#error "expected MX_COMPAT_32 alone (API 700) or MX_COMPAT_64 with MATLAB_MEXCMD_RELEASE (API 730)"
#endif
#if !defined(DLL_EXPORT_SYM)
#error "the plug-in's exports are declared with DLL_EXPORT_SYM"
#endif

#define LTISIM_MX_C_LINKAGE 1
#include "host/mx_declarations.h"

extern "C" {

DLL_EXPORT_SYM void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

}  // extern "C"
