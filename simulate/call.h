// SPDX-License-Identifier: BSD-3-Clause
// One call of the exact simulator, checked and run: what the __ltisim__
// plug-in's gateway and the C++ API (ltisim/simulate.h) both do, on
// arguments as the checks see them. Internal to the module.
#pragma once

#include "common/argument.h"
#include "common/call_host.h"

namespace ltisim::sim {

// nrhs must be 11: A, B, C, D, u, t, x0, InputDelay, OutputDelay, method,
// Ts. A n x n, B n x m, C p x n, D p x m, u L x m (row k the input at
// t(k)), t L times (a vector), x0 n values or none (zeros), each delay
// none (zeros), one for every channel or one per channel (m inputs, p
// outputs), method 0 (zoh) or 1 (foh), Ts 0 (continuous time) or the sample
// time of a discrete-time model (then the delays are whole samples). A, B,
// C, D, u, x0 and the delays may hold K pages. Outputs: y (output 0,
// L x p [x K]) and, when nlhs == 2, the states x (output 1, L x n [x K]).
// Every check runs before anything is taken; failures throw ltisim::Error
// "ltisim:<kind>" (common/checks.h); a delay longer than the whole grid
// warns "ltisim:delay" and the call goes on.
void call(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host);

}  // namespace ltisim::sim
