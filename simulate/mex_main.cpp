// SPDX-License-Identifier: BSD-3-Clause
// The plug-in's two exports.
#include "host/mex_exports.h"
#include "simulate/entry.h"

LTISIM_MEX_EXPORTS(ltisim::sim::mexFunction)
