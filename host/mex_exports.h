// SPDX-License-Identifier: BSD-3-Clause
// The two symbols a plug-in exports: mexFunction, forwarding to the module's
// entry point, and mexfilerequiredapiversion, reporting the host release and
// API version the plug-in was built for.
//
// Use once per plug-in, in a source file of its own:
//     LTISIM_MEX_EXPORTS(ltisim::lag::mexFunction)
// The build defines LTISIM_MEX_RELEASE and LTISIM_MEX_API for that plug-in.
// A MATLAB plug-in reports the API variant its host header was compiled
// for (MX_COMPAT_32: API 700, 32-bit array sizes; otherwise API 730, 64-bit
// ones), and LTISIM_MEX_API must name that variant: a host then learns from
// the query which sizes the plug-in's code reads and writes.
#pragma once

#include "host/mex_api.h"

#if defined(LTISIM_HOST_MATLAB)
#if defined(MX_COMPAT_32)
#define LTISIM_MEX_API_COMPILED 0x7000000
#else
#define LTISIM_MEX_API_COMPILED 0x7300000
#endif
#if defined(LTISIM_MEX_API) && LTISIM_MEX_API != LTISIM_MEX_API_COMPILED
#error "LTISIM_MEX_API names another API variant than the one mex.h was compiled for"
#endif
#undef LTISIM_MEX_API
#define LTISIM_MEX_API LTISIM_MEX_API_COMPILED
static_assert(sizeof(mwSize) == (LTISIM_MEX_API == 0x7000000 ? 4 : 8),
              "API 700 has 32-bit array sizes, API 730 64-bit ones");
#endif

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
