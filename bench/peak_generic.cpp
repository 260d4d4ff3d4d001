// SPDX-License-Identifier: BSD-3-Clause
// The non-FMA peak of the generic instruction set.
#define LTISIM_ISA generic
#include "bench/peak_kernels.inc"
