#pragma once

// Noise reduction for the 8000 Hz audio: the prediction of an LMS
// predictor that looks one sample back. Tones and voiced speech are
// predictable and pass; white noise is not and is mostly left out.

#include <cstdint>

#include "dsp/lms_predictor.h"

namespace zerbin {

LmsSettings noise_reduction_settings();

class NoiseReduction {
 public:
  NoiseReduction();
  void reset() { lms_.reset(); }
  void process(std::int16_t* samples, std::int32_t count);

 private:
  LmsPredictor lms_;
};

}  // namespace zerbin
