// SPDX-License-Identifier: BSD-3-Clause
// The gateway of lagsim: the plug-in's mexFunction, as every host calls it
// (lagsim/entry.cpp). Internal to the module: the plug-in exports it
// (host/mex_exports.h), the tests call it through the standalone host.
#pragma once

#include "host/mex_api.h"

namespace ltisim::lag {

// The plug-in's mexFunction:
//   [X, U] = lagsim(A, B, Ad, Bd, h, u, t, tau, x0)   delayed-input simulation
//   X = lagsim(A1, B1, A2, B2, u, x0)                 two-stage recurrence
// Any count of arguments but nine (six or more) selects the second form.
void mexFunction(int nlhs, host_api::mxArray *plhs[], int nrhs, const host_api::mxArray *prhs[]);

}  // namespace ltisim::lag
