#include "receiver/oscillator_mixer_stage.h"

#include <algorithm>

#include "platform/numtext/int32_arith.h"
#include "receiver/nco.h"

namespace zerbin {

void OscillatorMixerStage::process(const IqBlock& in, double* out_i, double* out_q) {
  advance(in.count);
  mix_exact(in, 0, out_i, out_q);
}

void OscillatorMixerStage::process_carrier(const IqBlock& in, std::int32_t exact_from,
                                           double* out_i, double* out_q, double* fast_iq) {
  const std::int32_t m = in.count;
  advance(m);
  sin_cos_fast_(angle_.data(), sine_.data(), cosine_.data(), m);
  for (std::int32_t j = 0; j < m; ++j) {
    const MixerOutput mixed = mix_down(cosine_[j], sine_[j], in.i[j], in.q[j]);
    fast_iq[2 * j] = mixed.i;
    fast_iq[2 * j + 1] = mixed.q;
  }
  mix_exact(in, std::clamp(exact_from, 0, m - 1), out_i, out_q);
}

void OscillatorMixerStage::advance(std::int32_t m) {
  advance_ = wrapping_mul_low_bits(state_.tune_offset, state_.nco_step);
  // Frame j's phase from the block's start (the same wrapping sum as one
  // step a frame), so that no frame waits for the one before it.
  const std::uint32_t start = osc_.phase;
  const std::uint32_t step = advance_;
  for (std::int32_t j = 0; j < m; ++j) {
    angle_[j] = nco_angle_of(start + step * static_cast<std::uint32_t>(j + 1));
  }
  osc_.phase = start + step * static_cast<std::uint32_t>(m);
}

void OscillatorMixerStage::mix_exact(const IqBlock& in, std::int32_t from, double* out_i,
                                     double* out_q) {
  const std::int32_t m = in.count;
  if (advance_ == 0) {
    // A phase that stands still (tuned to the centre): one angle for the
    // whole block, so one sine and cosine serve every frame.
    sin_cos_libm(&angle_[from], &sine_[from], &cosine_[from], 1);
    std::fill(sine_.begin() + from + 1, sine_.begin() + m, sine_[from]);
    std::fill(cosine_.begin() + from + 1, cosine_.begin() + m, cosine_[from]);
  } else {
    sin_cos_(&angle_[from], &sine_[from], &cosine_[from], m - from);
  }
  osc_.angle = angle_[m - 1];
  osc_.sin = sine_[m - 1];
  osc_.cos = cosine_[m - 1];

  for (std::int32_t j = from; j < m; ++j) {
    const MixerOutput mixed = mix_down(cosine_[j], sine_[j], in.i[j], in.q[j]);
    out_i[j] = mixed.i;
    out_q[j] = mixed.q;
  }
}

}  // namespace zerbin
