// SPDX-License-Identifier: BSD-3-Clause
// The two symbols a plug-in exports: mexFunction, forwarding to the module's
// entry point, and mexfilerequiredapiversion, reporting the host release and
// API version the plug-in was built for.
//
// Use once per plug-in, in a source file of its own:
//     LTISIM_MEX_EXPORTS(ltisim::lag::mexFunction)
// The build defines LTISIM_MEX_RELEASE and LTISIM_MEX_API for that plug-in.
#pragma once

#include "host/mex_api.h"

#if defined(_WIN32)
#define LTISIM_EXPORT __declspec(dllexport)
#else
#define LTISIM_EXPORT __attribute__((visibility("default")))
#endif

#ifndef LTISIM_MEX_RELEASE
#define LTISIM_MEX_RELEASE 0x2026A
#endif
#ifndef LTISIM_MEX_API
#define LTISIM_MEX_API 0x7300000
#endif

#define LTISIM_MEX_EXPORTS(entry)                                                                  \
    extern "C" LTISIM_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs,                 \
                                              const mxArray *prhs[])                               \
    {                                                                                              \
        entry(nlhs, plhs, nrhs, prhs);                                                             \
    }                                                                                              \
    extern "C" LTISIM_EXPORT void mexfilerequiredapiversion(unsigned int *release,                 \
                                                            unsigned int *api)                     \
    {                                                                                              \
        *release = LTISIM_MEX_RELEASE;                                                             \
        *api = LTISIM_MEX_API;                                                                     \
    }
