// SPDX-License-Identifier: BSD-3-Clause
// A stand-in for MATLAB's mex.h, used only to build the MATLAB plug-ins
// where no MATLAB is installed (tests/matlab-stub/CMakeLists.txt): the
// operations the modules call, declared as the standalone host declares
// them, with the array-size type of the API variant the build selects.
#pragma once

#include <cstddef>

#if !defined(MATLAB_MEX_FILE)
#error "a MATLAB plug-in is compiled with MATLAB_MEX_FILE"
#endif
#if defined(MX_COMPAT_32) && !defined(MX_COMPAT_64) && !defined(MATLAB_MEXCMD_RELEASE)
typedef int mwSize;  // API 700
#elif defined(MX_COMPAT_64) && !defined(MX_COMPAT_32) && defined(MATLAB_MEXCMD_RELEASE)
typedef std::size_t mwSize;  // API 730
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
