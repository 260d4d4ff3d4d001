// SPDX-License-Identifier: BSD-3-Clause
// The gateway of odesim: the plug-in's mexFunction, as every host calls it
// (odesim/entry.cpp). Internal to the module: the plug-in exports it
// (host/mex_exports.h), the tests call it through the standalone host.
#pragma once

#include "host/mex_api.h"

namespace ltisim::ode {

// The plug-in's mexFunction:
//   y = odesim(A, B, C, D, u, t, x0)           zoh
//   y = odesim(A, B, C, D, u, t, x0, method)   method 0 (|method| < 1): zoh;
//                                              any other value, NaN too: foh
//   [y, x] = odesim(...)                       and the states
// y is L x p; x is L x n, row i the state x_i at t[i] whose C x_i + D u_i
// is row i of y (row 0 is x0), and is made only when two outputs are
// requested: y is the same to the bit either way. Arguments after the eighth
// are ignored.
void mexFunction(int nlhs, host_api::mxArray *plhs[], int nrhs, const host_api::mxArray *prhs[]);

}  // namespace ltisim::ode
