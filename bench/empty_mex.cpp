// SPDX-License-Identifier: BSD-3-Clause
// A plug-in that does nothing: the cost of a call through the host alone,
// against which the plug-ins' own per-call cost is measured.
#include "host/mex_exports.h"

namespace {
void nothing(int, mxArray *[], int, const mxArray *[]) {}
}  // namespace

LTISIM_MEX_EXPORTS(nothing)
