// SPDX-License-Identifier: BSD-3-Clause
// One call of odesim, checked and run: what the plug-in's gateway and the
// C++ API both do, on arguments as the checks see them. Internal to the
// module.
#pragma once

#include "common/argument.h"
#include "common/call_host.h"

namespace ltisim::ode {

// nlhs outputs requested, nrhs arguments args[0 .. nrhs-1] (A, B, C, D, u,
// t, x0 and an optional method; any later ones are ignored): y (output 0,
// L x p) and, when nlhs == 2, the states x (output 1, L x n). The six fixed
// messages come first, in their fixed order; then the checks that keep a
// call from reading anything but real double data or indexing past 32-bit
// offsets. Nothing is read, asked for or taken before every check has
// passed, and a call that passes them gives exactly the results of the
// unchecked algorithm. Failures throw ltisim::Error.
void call(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host);

}  // namespace ltisim::ode
