// fir_dot for processors with AVX2: eight floats a register.
#define FIR_DOT_REAL fir_dot_real_avx2
#define FIR_DOT_PAIR fir_dot_pair_avx2
#include "dsp/fir_dot_kernel.inc"
