// SPDX-License-Identifier: BSD-3-Clause
// The fast sweep's kernels for the generic instruction set.
#define LTISIM_ISA generic
#include "odesim/fast_kernels.inc"
