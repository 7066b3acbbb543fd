#pragma once

// Auto-notch for SSB audio: takes steady carriers (heterodynes) out. An
// LMS predictor looking 64 samples (8 ms) back can predict a carrier but
// hardly speech, whose likeness to itself fades within a few
// milliseconds; the prediction error is the audio without the carrier.
// Not for CW, where the wanted signal is a steady tone.

#include <cstdint>

#include "dsp/lms_predictor.h"

namespace zerbin {

LmsSettings auto_notch_settings();

class AutoNotch {
 public:
  AutoNotch();
  void reset() { lms_.reset(); }
  void process(std::int16_t* samples, std::int32_t count);

 private:
  LmsPredictor lms_;
};

}  // namespace zerbin
