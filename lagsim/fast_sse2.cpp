// SPDX-License-Identifier: BSD-3-Clause
// lagsim's runners for the sse2 instruction set.
#define LTISIM_ISA sse2
#include "lagsim/fast_kernels.inc"
