// fir_lanes for processors with AVX2: eight floats a register.
#define FIR_LANES fir_lanes_avx2
#include "dsp/fir_lanes_kernel.inc"
