// fir_lanes for every x86-64 processor: each eight-float vector is two
// SSE2 registers.
#define FIR_LANES fir_lanes_sse2
#include "dsp/fir_lanes_kernel.inc"

namespace zerbin {

FirLanesFunction fir_lanes_for(SimdLevel level) {
  return level == SimdLevel::kSse2 ? fir_lanes_sse2 : fir_lanes_avx2;
}

}  // namespace zerbin
