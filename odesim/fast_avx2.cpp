// SPDX-License-Identifier: BSD-3-Clause
// The fast sweep's kernels for the avx2 instruction set.
#define LTISIM_ISA avx2
#include "odesim/fast_kernels.inc"
