// The fast sweep's kernels for the neon instruction set.
#define LTISIM_ISA neon
#include "odesim/fast_kernels.inc"
