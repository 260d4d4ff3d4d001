// SPDX-License-Identifier: BSD-3-Clause
// A plug-in that computes nothing: the host's own share of a call, against
// which the plug-ins' own work is measured.
//
//   emptyplugin (args...)                  takes the arguments, returns nothing
//   [o1, o2] = emptyplugin (args..., sizes)
//
// It asks for the data of every double argument, as the plug-ins do (a host
// may make its own copy of an argument only then). With outputs requested,
// the last argument holds one row [rows, cols] per output, and each output
// is created uninitialised as the plug-ins create theirs, so that the host's
// handling of outputs of that size (making them, taking them back as its own
// values) counts as the host's.
#include <cstddef>

#include "host/mex_exports.h"

using namespace ltisim::host_api;

namespace {

const double *volatile sink = nullptr;

void nothing(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    // The data of every double argument, as the plug-ins ask for it: a host
    // may only hand it over (make it an array of its own) when asked.
    for (int i = 0; i < nrhs; ++i)
        if (mxIsDouble(prhs[i]))
            sink = mxGetPr(prhs[i]);
    if (nlhs <= 0 || nrhs <= 0)
        return;
    const mxArray *sizes = prhs[nrhs - 1];
    const std::size_t rows = mxGetM(sizes);
    if (!mxIsDouble(sizes) || mxGetN(sizes) != 2 || rows < static_cast<std::size_t>(nlhs))
        mexErrMsgIdAndTxt("emptyplugin:sizes", "the last argument must hold a row [rows, cols] "
                                               "for each output");
    const double *size = mxGetPr(sizes);
    for (int k = 0; k < nlhs; ++k)
        plhs[k] = mxCreateUninitNumericMatrix(static_cast<mwSize>(size[k]),
                                              static_cast<mwSize>(size[k + rows]), mxDOUBLE_CLASS,
                                              mxREAL);
}

}  // namespace

LTISIM_MEX_EXPORTS(nothing)
