// SPDX-License-Identifier: BSD-3-Clause
// The gateway of odesim: the host's arrays to the checked call
// (odesim/call.h), its errors to the host.
#include "common/gateway.h"
#include "odesim/call.h"
#include "odesim/odesim.h"

namespace odesim {

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    ltisim::gateway::run(nlhs, plhs, nrhs, prhs, call);
}

}  // namespace odesim
