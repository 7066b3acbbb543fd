// sin_cos for processors with AVX2 and fused multiply-add: 4 angles a register.
#include <immintrin.h>
#define SIN_COS_WHERE_SURE sin_cos_avx2_where_sure
#define SIN_COS_LANES 4
#define SIN_COS_FMA(a, b, c) _mm256_fmadd_pd(a, b, c)
#include "dsp/sin_cos_kernel.inc"
