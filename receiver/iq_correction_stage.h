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
//
// Switching comes from the window's thread while the block path may run
// on the audio thread: the caller's wishes are copied on its side into a
// slot of their own and taken over at the start of the next block.

#include <array>
#include <cstdint>

#include "dsp/iq_auto_correction.h"
#include "dsp/iq_block.h"
#include "dsp/iq_corrector.h"
#include "receiver/latest_value.h"

namespace zerbin {

class IqCorrectionStage {
 public:
  void switch_on(const IqCorrectionTaps& taps) {
    wish_.fixed_on = true;
    wish_.fixed = taps;
    publish();
  }
  void switch_off() {
    wish_.fixed_on = false;
    publish();
  }
  // Estimates the correction from the band at this sample rate, from the
  // taps switched on (none: from no correction), until stopped.
  void correct_continuously(std::int32_t rate) {
    wish_.continuous = true;
    wish_.rate = rate;
    ++wish_.starts;
    publish();
  }
  // Back to the taps switched on, if any.
  void stop_correcting_continuously() {
    wish_.continuous = false;
    publish();
  }
  // As last switched (taken over by the next block).
  bool on() const { return wish_.fixed_on || wish_.continuous; }
  bool continuous() const { return wish_.continuous; }

  // The block path's side: the taps in use.
  const IqCorrectionTaps& taps() const { return corrector_.taps(); }

  IqBlock process(const IqBlock& in) {
    if (wishes_.take()) apply(wishes_.front());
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
  struct Wish {
    bool fixed_on = false;
    IqCorrectionTaps fixed;
    bool continuous = false;
    std::int32_t rate = 0;
    // Counts the starts of continuous correction: a start whose wish was
    // overtaken before a block took it still starts afresh.
    std::uint32_t starts = 0;
  };
  void publish() {
    wishes_.back() = wish_;
    wishes_.publish();
  }
  void apply(const Wish& w) {
    if (w.continuous && (!continuous_ || w.starts != starts_)) {
      const IqCorrectionTaps start = w.fixed_on ? w.fixed : IqCorrectionTaps{};
      automatic_.restart(w.rate, start);
      corrector_.set(start);
      starts_ = w.starts;
    } else if (!w.continuous) {
      corrector_.set(w.fixed_on ? w.fixed : IqCorrectionTaps{});
    }
    // A fitted correction switched while correcting continuously waits for
    // the end of the continuous one.
    continuous_ = w.continuous;
    fixed_on_ = w.fixed_on;
  }

  Wish wish_;  // the caller's side
  LatestValue<Wish> wishes_;
  // The block path's side.
  bool fixed_on_ = false;
  bool continuous_ = false;
  std::uint32_t starts_ = 0;
  IqCorrector corrector_;
  IqAutoCorrection automatic_;
  std::array<double, kBlockFrames> out_i_{}, out_q_{};
};

}  // namespace zerbin
