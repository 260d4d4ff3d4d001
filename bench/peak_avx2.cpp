// SPDX-License-Identifier: BSD-3-Clause
// The non-FMA peak of the avx2 instruction set.
#define LTISIM_ISA avx2
#include "bench/peak_kernels.inc"
