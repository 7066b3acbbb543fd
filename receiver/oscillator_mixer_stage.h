#pragma once

// The block path's second stage: the oscillator turns the trimmed block
// down by tune_offset. Every frame's phase first, then all their sines
// and cosines in one call of the sin/cos kernel (which gives the C
// library's bits), then the mixer. Leaves the oscillator's variables as
// the frame-by-frame loop leaves them after the block's last frame.

#include <array>
#include <cstdint>

#include "dsp/fir_block.h"
#include "dsp/iq_block.h"
#include "dsp/sin_cos.h"
#include "receiver/receiver_state.h"

namespace zerbin {

// The receiver's oscillator variables, bound by reference.
struct OscillatorVariables {
  std::uint32_t& phase;
  double& angle;
  double& sin;
  double& cos;
};

class OscillatorMixerStage {
 public:
  // Reads tune_offset and nco_step from the state at every block.
  OscillatorMixerStage(const ReceiverState& state, OscillatorVariables oscillator)
      : state_(state), osc_(oscillator) {}

  void use(SinCosFunction sin_cos) { sin_cos_ = sin_cos; }

  // 1 <= in.count <= kBlockFrames; the mixed block goes to out_i, out_q
  // (the next stage's input slots).
  void process(const IqBlock& in, double* out_i, double* out_q);

 private:
  const ReceiverState& state_;
  OscillatorVariables osc_;
  SinCosFunction sin_cos_ = sin_cos_libm;
  std::array<double, kBlockFrames> angle_{}, sine_{}, cosine_{};
};

}  // namespace zerbin
