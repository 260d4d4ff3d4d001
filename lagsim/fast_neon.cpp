// SPDX-License-Identifier: BSD-3-Clause
// lagsim's runners for the neon instruction set.
#define LTISIM_ISA neon
#include "lagsim/fast_kernels.inc"
