// SPDX-License-Identifier: BSD-3-Clause
// The gateway of the exact simulator: the host's arrays to the checked call
// (simulate/call.h), its errors to the host.
#include "simulate/entry.h"

#include "common/gateway.h"
#include "simulate/call.h"

using namespace ltisim::host_api;

namespace ltisim::sim {

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ltisim::gateway::run(nlhs, plhs, nrhs, prhs, call);
}

}  // namespace ltisim::sim
