// SPDX-License-Identifier: BSD-3-Clause
// The gateway of odesim: the host's arrays to the checked call
// (odesim/call.h), its errors to the host.
#include "odesim/entry.h"

#include "common/gateway.h"
#include "odesim/call.h"

using namespace ltisim::host_api;

namespace ltisim::ode {

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ltisim::gateway::run(nlhs, plhs, nrhs, prhs, call);
}

}  // namespace ltisim::ode
