// SPDX-License-Identifier: BSD-3-Clause
// The fast sweep's kernels for the sse2 instruction set.
#define LTISIM_ISA sse2
#include "odesim/fast_kernels.inc"
