// SPDX-License-Identifier: BSD-3-Clause
// The fast sweep's kernels for the neon instruction set.
#define LTISIM_ISA neon
#include "odesim/fast_kernels.inc"
