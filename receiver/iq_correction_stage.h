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
#include "receiver/latest_value.h"

namespace zerbin {

// Switching comes from the window's thread while the block path may run
// on the audio thread: the new taps are copied on the caller's side into a
// slot of their own and taken over at the start of the next block.
class IqCorrectionStage {
 public:
  void switch_on(const IqCorrectionTaps& taps) { request(true, &taps); }
  void switch_off() { request(false, nullptr); }
  // As last switched (taken over by the next block).
  bool on() const { return requested_on_; }

  IqBlock process(const IqBlock& in) {
    if (requests_.take()) apply(requests_.front());
    if (!on_) return in;
    corrector_.process(in.i, in.q, in.count, out_i_.data(), out_q_.data());
    return {out_i_.data(), out_q_.data(), in.count};
  }

 private:
  struct Request {
    bool on = false;
    bool from_silence = false;  // switched on from off: the history starts afresh
    IqCorrectionTaps taps;
  };
  void request(bool on, const IqCorrectionTaps* taps) {
    Request& r = requests_.back();
    r.on = on;
    r.from_silence = on && !requested_on_;
    if (taps) r.taps = *taps;
    requests_.publish();
    requested_on_ = on;
  }
  void apply(const Request& r) {
    if (r.on) {
      if (r.from_silence || !on_) corrector_.clear();
      corrector_.set(r.taps);
    }
    on_ = r.on;
  }

  bool requested_on_ = false;  // the caller's side
  LatestValue<Request> requests_;
  bool on_ = false;  // the block path's side
  IqCorrector corrector_;
  std::array<double, kBlockFrames> out_i_{}, out_q_{};
};

}  // namespace zerbin
