// SPDX-License-Identifier: BSD-3-Clause
// The plug-in __zohpair__, inst/zohpair.m's arithmetic:
//     [Ad, Bd] = __zohpair__ (A, B, h)
// zohpair checks everything first, with its own messages; this gateway
// hands the host's arrays to the checked call (lagsim/zohpair_call.h),
// whose checks keep a direct call inside its arguments.
#include "common/gateway.h"
#include "host/mex_exports.h"
#include "lagsim/zohpair_call.h"

using namespace ltisim::host_api;

namespace {

void zohpair_gateway(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ltisim::gateway::run(nlhs, plhs, nrhs, prhs, ltisim::lag::zohpair_call);
}

}  // namespace

LTISIM_MEX_EXPORTS(zohpair_gateway)
