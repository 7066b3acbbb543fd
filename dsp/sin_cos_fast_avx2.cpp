// sin_cos_fast for processors with AVX2: four angles a register.
#define SIN_COS_FAST sin_cos_fast_avx2
#include "dsp/sin_cos_fast_kernel.inc"
