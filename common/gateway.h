// SPDX-License-Identifier: BSD-3-Clause
// What a plug-in's gateway shares with the other: the host's arrays as the
// checks see them, the host as a call needs it, and errors handed to the
// host. A gateway is then three lines:
//
//     void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
//     {
//         ltisim::gateway::run(nlhs, plhs, nrhs, prhs, ltisim::lag::call);
//     }
//
// The call gets the arguments (up to max_arguments), and a CallHost whose
// memory comes from mxMalloc, outputs from mxCreateUninitNumericMatrix (stored
// in their slots only when the call returns: an interrupted or failed call
// leaves none), warnings go to mexWarnMsgIdAndTxt and the interrupt to the
// host's own check (host/interrupt.h). A failure the host reports while
// giving memory (by throwing or by a null) becomes the call's own memory
// error. An ltisim::Error is handed to mexErrMsgIdAndTxt with its identifier
// and message, outside any try block, once everything of the call is gone.
#pragma once

#include "common/argument.h"
#include "common/call_host.h"
#include "host/mex_api.h"

namespace ltisim::gateway {

// More than any plug-in reads (__ltisim__ reads 11).
constexpr int max_arguments = 11;

using Call = void (*)(int nlhs, int nrhs, const Argument *args, CallHost &host);

void run(int nlhs, host_api::mxArray *plhs[], int nrhs, const host_api::mxArray *prhs[], Call call);

}  // namespace ltisim::gateway
