// SPDX-License-Identifier: BSD-3-Clause
// The non-FMA peak of the sse2 instruction set.
#define LTISIM_ISA sse2
#include "bench/peak_kernels.inc"
