// SPDX-License-Identifier: BSD-3-Clause
// The gateway of lagsim: the host's arrays to the checked call
// (lagsim/call.h), its errors to the host.
#include "lagsim/entry.h"

#include "common/gateway.h"
#include "lagsim/call.h"

using namespace ltisim::host_api;

namespace ltisim::lag {

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ltisim::gateway::run(nlhs, plhs, nrhs, prhs, call);
}

}  // namespace ltisim::lag
