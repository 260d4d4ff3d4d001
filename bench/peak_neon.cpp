// The non-FMA peak of the neon instruction set.
#define LTISIM_ISA neon
#include "bench/peak_kernels.inc"
