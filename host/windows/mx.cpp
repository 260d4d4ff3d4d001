// SPDX-License-Identifier: BSD-3-Clause
// libmx.dll: the array and memory operations a Windows plug-in imports, as C
// functions of the names and signatures host/mx_declarations.h gives them,
// each forwarding to the standalone host (ltisim_host.dll), which keeps the
// arrays and the memory of every call. As MATLAB's library, it serves
// plug-ins of both API variants: the operations that take or give mwSize
// come twice, <name>_730 with 64-bit sizes and <name>_700 with 32-bit ones
// (tests/matlab-stub/mex.h maps the plain names onto them); the others keep
// their plain names, with size_t counts, in both. The exports are exactly
// those of libmx.def. The same source is the stand-in installation's libmx
// on Linux (tests/matlab-stub), where it is also built as a host of one
// variant alone (LTISIM_HOST_ONLY_API 730 or 700), which a plug-in of the
// other cannot bind to.
#include <climits>
#include <cstddef>
#include <vector>

#include "host/standalone.h"

namespace host = ltisim::standalone;
using host::mwSize;
using host::mxArray;
using host::mxClassID;
using host::mxComplexity;

static_assert(sizeof(mwSize) == sizeof(std::size_t), "the host keeps 64-bit array sizes");

extern "C" {

std::size_t mxGetM(const mxArray *a) { return host::mxGetM(a); }
std::size_t mxGetN(const mxArray *a) { return host::mxGetN(a); }
double *mxGetPr(const mxArray *a) { return host::mxGetPr(a); }
#if !defined(LTISIM_HOST_ONLY_API) || LTISIM_HOST_ONLY_API == 730
mxArray *mxCreateNumericArray_730(std::size_t ndim, const std::size_t *dims, mxClassID id,
                                  mxComplexity flag)
{
    return host::mxCreateNumericArray(ndim, dims, id, flag);
}
#endif
#if !defined(LTISIM_HOST_ONLY_API) || LTISIM_HOST_ONLY_API == 700
mxArray *mxCreateNumericArray_700(int ndim, const int *dims, mxClassID id, mxComplexity flag)
{
    std::vector<std::size_t> sizes;
    for (int d = 0; d < ndim; ++d) {
        if (dims[d] < 0)
            host::mexErrMsgTxt("mxCreateNumericArray_700: a negative dimension");
        sizes.push_back(static_cast<std::size_t>(dims[d]));
    }
    return host::mxCreateNumericArray(sizes.size(), sizes.data(), id, flag);
}
#endif
mxArray *mxCreateUninitNumericMatrix(std::size_t m, std::size_t n, mxClassID id,
                                     mxComplexity flag)
{
    return host::mxCreateUninitNumericMatrix(m, n, id, flag);
}
mxArray *mxCreateUninitNumericArray(std::size_t ndim, std::size_t *dims, mxClassID id,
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
#if !defined(LTISIM_HOST_ONLY_API) || LTISIM_HOST_ONLY_API == 730
std::size_t mxGetNumberOfDimensions_730(const mxArray *a)
{
    return host::mxGetNumberOfDimensions(a);
}
const std::size_t *mxGetDimensions_730(const mxArray *a) { return host::mxGetDimensions(a); }
#endif
#if !defined(LTISIM_HOST_ONLY_API) || LTISIM_HOST_ONLY_API == 700
int mxGetNumberOfDimensions_700(const mxArray *a)
{
    const std::size_t count = host::mxGetNumberOfDimensions(a);
    return count <= static_cast<std::size_t>(INT_MAX) ? static_cast<int>(count) : INT_MAX;
}
const int *mxGetDimensions_700(const mxArray *a) { return host::dimensions_700(a); }
#endif

}  // extern "C"
