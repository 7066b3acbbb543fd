// sin_cos_fast for every x86-64 processor: each four-double vector is two
// SSE2 registers.
#define SIN_COS_FAST sin_cos_fast_sse2
#include "dsp/sin_cos_fast_kernel.inc"

namespace zerbin {

SinCosFunction sin_cos_fast_for(SimdLevel level) {
  return level == SimdLevel::kSse2 ? sin_cos_fast_sse2 : sin_cos_fast_avx2;
}

}  // namespace zerbin
