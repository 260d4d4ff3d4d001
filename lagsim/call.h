// SPDX-License-Identifier: BSD-3-Clause
// One call of lagsim, checked and run: what the plug-in's gateway and the
// C++ API both do, on arguments as the checks see them. Internal to the
// module.
#pragma once

#include "common/argument.h"
#include "common/call_host.h"

namespace ltisim::lag {

// nlhs outputs requested, nrhs arguments args[0 .. nrhs-1]:
//   nine arguments (A, B, Ad, Bd, h, u, t, tau, x0): the delayed-input
//     simulation, X (output 0, n x N) and, when nlhs >= 2, U (output 1,
//     N x 1);
//   any other count from six up: the two-stage recurrence on the first six
//     (A1, B1, A2, B2, u, x0), X alone.
// Every check comes before anything is read beyond what it has already
// proved safe, and before any output is asked for; a call that passes them
// gives exactly the results of the unchecked algorithm. Failures throw
// ltisim::Error; warnings go to the host.
void call(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host);

}  // namespace ltisim::lag
