// SPDX-License-Identifier: BSD-3-Clause
// One call of the exact zero-order-hold pair, checked and computed: what
// the __zohpair__ plug-in (inst/zohpair.m's arithmetic) and ltisim::zohpair
// both do. Internal to the module.
#pragma once

#include "common/argument.h"
#include "common/call_host.h"

namespace ltisim::lag {

// [Ad, Bd] = zohpair(A, B, h): nrhs must be 3 (A n x n, B n x m, h 1 x 1,
// real doubles, A and B finite, h positive and finite), nlhs at most 2. Ad
// (output 0, n x n) and, when nlhs >= 2, Bd (output 1, n x m). Failures
// throw ltisim::Error "zohpair:<kind>".
void zohpair_call(int nlhs, int nrhs, const ltisim::Argument *args, ltisim::CallHost &host);

}  // namespace ltisim::lag
