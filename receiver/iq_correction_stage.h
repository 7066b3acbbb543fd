#pragma once

// The full I/Q correction as a stage of the block path, right after the
// trim pair (dsp/iq_corrector.h). Off, it hands the trimmed block on
// untouched; on, the corrected block, D frames later. The spectrum, the
// mixer and everything after see what it hands on. Switching on starts
// the correction's history from silence. Not part of the frame-by-frame
// path, which stays the trim pair's oracle.

#include <array>

#include "dsp/iq_block.h"
#include "dsp/iq_corrector.h"

namespace zerbin {

class IqCorrectionStage {
 public:
  void switch_on(const IqCorrectionTaps& taps) {
    if (!on_) corrector_.clear();
    corrector_.set(taps);
    on_ = true;
  }
  void switch_off() { on_ = false; }
  bool on() const { return on_; }
  const IqCorrectionTaps& taps() const { return corrector_.taps(); }

  IqBlock process(const IqBlock& in) {
    if (!on_) return in;
    corrector_.process(in.i, in.q, in.count, out_i_.data(), out_q_.data());
    return {out_i_.data(), out_q_.data(), in.count};
  }

 private:
  bool on_ = false;
  IqCorrector corrector_;
  std::array<double, kBlockFrames> out_i_{}, out_q_{};
};

}  // namespace zerbin
