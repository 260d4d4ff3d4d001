// SPDX-License-Identifier: BSD-3-Clause
// The non-FMA peak of the neon instruction set.
#define LTISIM_ISA neon
#include "bench/peak_kernels.inc"
