// fm_angles for every x86-64 processor: each four-double vector is two
// SSE2 registers.
#define FM_ANGLES fm_angles_sse2
#include "dsp/fm_angles_kernel.inc"

namespace zerbin {

FmAnglesFunction fm_angles_for(SimdLevel level) {
  return level == SimdLevel::kSse2 ? fm_angles_sse2 : fm_angles_avx2;
}

}  // namespace zerbin
