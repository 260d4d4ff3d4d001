// SPDX-License-Identifier: BSD-3-Clause
// lagsim's runners for the avx2 instruction set.
#define LTISIM_ISA avx2
#include "lagsim/fast_kernels.inc"
