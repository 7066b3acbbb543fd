#include "receiver/oscillator_mixer_stage.h"

#include <algorithm>

#include "platform/numtext/int32_arith.h"
#include "receiver/nco.h"

namespace zerbin {

void OscillatorMixerStage::process(const IqBlock& in, double* out_i, double* out_q) {
  const std::int32_t m = in.count;
  const std::uint32_t advance = wrapping_mul_low_bits(state_.tune_offset, state_.nco_step);
  std::uint32_t phase = osc_.phase;
  for (std::int32_t j = 0; j < m; ++j) {
    phase = phase + advance;
    angle_[j] = nco_angle_of(phase);
  }
  osc_.phase = phase;
  if (advance == 0) {
    // A phase that stands still (tuned to the centre): one angle for the
    // whole block, so one sine and cosine serve every frame.
    sin_cos_libm(angle_.data(), sine_.data(), cosine_.data(), 1);
    std::fill(sine_.begin() + 1, sine_.begin() + m, sine_[0]);
    std::fill(cosine_.begin() + 1, cosine_.begin() + m, cosine_[0]);
  } else {
    sin_cos_(angle_.data(), sine_.data(), cosine_.data(), m);
  }
  osc_.angle = angle_[m - 1];
  osc_.sin = sine_[m - 1];
  osc_.cos = cosine_[m - 1];

  for (std::int32_t j = 0; j < m; ++j) {
    const MixerOutput mixed = mix_down(cosine_[j], sine_[j], in.i[j], in.q[j]);
    out_i[j] = mixed.i;
    out_q[j] = mixed.q;
  }
}

}  // namespace zerbin
