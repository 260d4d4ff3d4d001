// lagsim's runners for the generic instruction set.
#define LTISIM_ISA generic
#include "lagsim/fast_kernels.inc"
