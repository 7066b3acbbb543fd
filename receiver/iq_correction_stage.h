#pragma once

// The full I/Q correction as a stage of the block path, right after the
// trim pair (dsp/iq_corrector.h). Off, it hands the trimmed block on
// untouched; on, the corrected block, D frames later. The spectrum, the
// mixer and everything after see what it hands on. Not part of the
// frame-by-frame path, which stays the trim pair's oracle.
//
// The taps are either those switched on (a fitted correction) or, while
// it corrects continuously, those its estimator steers from the band
// (dsp/iq_auto_correction.h), starting from the ones switched on. Off, the
// correction's history still follows the input, so switching on goes over
// without a gap of silence.

#include <array>
#include <cstdint>

#include "dsp/iq_auto_correction.h"
#include "dsp/iq_block.h"
#include "dsp/iq_corrector.h"

namespace zerbin {

class IqCorrectionStage {
 public:
  void switch_on(const IqCorrectionTaps& taps) {
    fixed_ = taps;
    fixed_on_ = true;
    if (!continuous_) corrector_.set(taps);
  }
  void switch_off() {
    fixed_on_ = false;
    if (!continuous_) corrector_.set({});
  }
  // Estimates the correction from the band at this sample rate, from the
  // taps switched on (none: from no correction), until stopped.
  void correct_continuously(std::int32_t rate) {
    const IqCorrectionTaps start = fixed_on_ ? fixed_ : IqCorrectionTaps{};
    automatic_.restart(rate, start);
    corrector_.set(start);
    continuous_ = true;
  }
  // Back to the taps switched on, if any.
  void stop_correcting_continuously() {
    continuous_ = false;
    corrector_.set(fixed_on_ ? fixed_ : IqCorrectionTaps{});
  }
  bool on() const { return fixed_on_ || continuous_; }
  bool continuous() const { return continuous_; }
  const IqCorrectionTaps& taps() const { return corrector_.taps(); }

  IqBlock process(const IqBlock& in) {
    if (continuous_) {
      automatic_.process(corrector_, in.i, in.q, in.count, out_i_.data(), out_q_.data());
    } else if (fixed_on_) {
      corrector_.process(in.i, in.q, in.count, out_i_.data(), out_q_.data());
    } else {
      corrector_.follow(in.i, in.q, in.count);
      return in;
    }
    return {out_i_.data(), out_q_.data(), in.count};
  }

 private:
  bool fixed_on_ = false;
  bool continuous_ = false;
  IqCorrectionTaps fixed_;
  IqCorrector corrector_;
  IqAutoCorrection automatic_;
  std::array<double, kBlockFrames> out_i_{}, out_q_{};
};

}  // namespace zerbin
