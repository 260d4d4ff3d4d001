// SPDX-License-Identifier: BSD-3-Clause
// libmx.dll: the array and memory operations a Windows plug-in imports, as C
// functions of the names and signatures host/mx_declarations.h gives them
// (API 730: array sizes of 64 bits), each forwarding to the standalone host
// (ltisim_host.dll), which keeps the arrays and the memory of every call.
// The exports are exactly those of libmx.def.
#include <cstddef>

#include "host/standalone.h"

namespace host = ltisim::standalone;
using host::mwSize;
using host::mxArray;
using host::mxClassID;
using host::mxComplexity;

static_assert(sizeof(mwSize) == 8, "the Windows plug-ins are built for API 730");

extern "C" {

std::size_t mxGetM(const mxArray *a) { return host::mxGetM(a); }
std::size_t mxGetN(const mxArray *a) { return host::mxGetN(a); }
double *mxGetPr(const mxArray *a) { return host::mxGetPr(a); }
mxArray *mxCreateNumericArray(mwSize ndim, const mwSize *dims, mxClassID id, mxComplexity flag)
{
    return host::mxCreateNumericArray(ndim, dims, id, flag);
}
mxArray *mxCreateUninitNumericMatrix(mwSize m, mwSize n, mxClassID id, mxComplexity flag)
{
    return host::mxCreateUninitNumericMatrix(m, n, id, flag);
}
mxArray *mxCreateUninitNumericArray(mwSize ndim, const mwSize *dims, mxClassID id,
                                    mxComplexity flag)
{
    return host::mxCreateUninitNumericArray(ndim, dims, id, flag);
}
void *mxCalloc(std::size_t n, std::size_t size) { return host::mxCalloc(n, size); }
void *mxMalloc(std::size_t n) { return host::mxMalloc(n); }
void mxFree(void *ptr) { host::mxFree(ptr); }
bool mxIsDouble(const mxArray *a) { return host::mxIsDouble(a); }
bool mxIsComplex(const mxArray *a) { return host::mxIsComplex(a); }
bool mxIsSparse(const mxArray *a) { return host::mxIsSparse(a); }
mxClassID mxGetClassID(const mxArray *a) { return host::mxGetClassID(a); }
const char *mxGetClassName(const mxArray *a) { return host::mxGetClassName(a); }
std::size_t mxGetNumberOfElements(const mxArray *a) { return host::mxGetNumberOfElements(a); }
mwSize mxGetNumberOfDimensions(const mxArray *a) { return host::mxGetNumberOfDimensions(a); }
const mwSize *mxGetDimensions(const mxArray *a) { return host::mxGetDimensions(a); }

}  // extern "C"
