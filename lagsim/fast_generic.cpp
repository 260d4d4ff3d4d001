// SPDX-License-Identifier: BSD-3-Clause
// lagsim's runners for the generic instruction set.
#define LTISIM_ISA generic
#include "lagsim/fast_kernels.inc"
