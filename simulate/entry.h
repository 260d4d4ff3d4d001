// SPDX-License-Identifier: BSD-3-Clause
// The gateway of the exact simulator: the __ltisim__ plug-in's mexFunction
// (simulate/entry.cpp), which inst/ltisim.m calls once it has turned the
// user's model and options into matrices. Internal to the module: the
// plug-in exports it (host/mex_exports.h), the tests call it through the
// standalone host.
#pragma once

#include "host/mex_api.h"

namespace ltisim::sim {

//   [y, x] = __ltisim__ (A, B, C, D, u, t, x0, InputDelay, OutputDelay, method, Ts)
// as simulate/call.h describes.
void mexFunction(int nlhs, host_api::mxArray *plhs[], int nrhs, const host_api::mxArray *prhs[]);

}  // namespace ltisim::sim
