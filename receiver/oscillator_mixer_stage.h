#pragma once

// The block path's second stage: the oscillator turns the trimmed block
// down by tune_offset. Every frame's phase first, then all their sines
// and cosines in one call of the sin/cos kernel (which gives the C
// library's bits), then the mixer. Leaves the oscillator's variables as
// the frame-by-frame loop leaves them after the block's last frame.
//
// The carrier modes take every frame through a second mixer whose sines
// and cosines come from sin_cos_fast (within 1e-11, for their
// single-precision filters); the exact mixer then serves only the block's
// last frames, all that the SSB pair's history keeps while it waits for
// its mode's return.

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

  void use(SinCosFunction sin_cos, SinCosFunction sin_cos_fast) {
    sin_cos_ = sin_cos;
    sin_cos_fast_ = sin_cos_fast;
  }

  // 1 <= in.count <= kBlockFrames; the mixed block goes to out_i, out_q
  // (the next stage's input slots).
  void process(const IqBlock& in, double* out_i, double* out_q);

  // The carrier modes: every frame by the fast mixer into fast_iq (I and
  // Q interleaved, as the carrier's channel filter reads them);
  // the exact mixer only from frame `exact_from` on (from the last frame
  // at the latest, so the oscillator's variables are always exact), into
  // out_i, out_q; out_i, out_q before it are left as they were.
  void process_carrier(const IqBlock& in, std::int32_t exact_from, double* out_i, double* out_q,
                       double* fast_iq);

 private:
  // Every frame's angle into angle_; the phase moves on by the block.
  void advance(std::int32_t m);
  // The exact mixer on frames from..m-1 of the block; the oscillator's
  // variables become those of frame m - 1.
  void mix_exact(const IqBlock& in, std::int32_t from, double* out_i, double* out_q);

  const ReceiverState& state_;
  OscillatorVariables osc_;
  SinCosFunction sin_cos_ = sin_cos_libm;
  SinCosFunction sin_cos_fast_ = sin_cos_libm;
  std::uint32_t advance_ = 0;
  std::array<double, kBlockFrames> angle_{}, sine_{}, cosine_{};
};

}  // namespace zerbin
