// sin_cos for processors with AVX-512: 8 angles a register.
#include <immintrin.h>
#define SIN_COS_WHERE_SURE sin_cos_avx512_where_sure
#define SIN_COS_LANES 8
#define SIN_COS_FMA(a, b, c) _mm512_fmadd_pd(a, b, c)
#include "dsp/sin_cos_kernel.inc"
