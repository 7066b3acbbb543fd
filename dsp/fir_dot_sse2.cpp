// fir_dot for every x86-64 processor: each eight-float vector is two SSE2
// registers.
#define FIR_DOT_REAL fir_dot_real_sse2
#define FIR_DOT_PAIR fir_dot_pair_sse2
#include "dsp/fir_dot_kernel.inc"

namespace zerbin {

FirDotKernels fir_dot_for(SimdLevel level) {
  if (level == SimdLevel::kSse2) return {fir_dot_real_sse2, fir_dot_pair_sse2};
  return {fir_dot_real_avx2, fir_dot_pair_avx2};
}

}  // namespace zerbin
