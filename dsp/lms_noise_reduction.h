#pragma once

// The first noise reduction, kept for comparison with NoiseReduction
// (which takes out more noise at every SNR and keeps tones whole): the prediction of an LMS
// predictor that looks 0.5 ms (4 samples) back. Tones and voiced speech are
// predictable over that distance and pass; noise is not and is mostly
// left out. The distance matters: noise that the SSB filter has limited to
// its passband still resembles itself over a few samples, and a predictor
// looking only one sample back would let much of it through. The step
// size is a balance: a slower predictor takes out more noise but cannot
// follow a voice's upper harmonics as the pitch glides, and the voice
// goes dull (0.02 took 5 dB off the harmonics above 1200 Hz; 0.05 takes
// under 3 dB and still gains 8 dB or more on a tone in noise).

#include <cstdint>

#include "dsp/lms_predictor.h"

namespace zerbin {

LmsSettings lms_noise_reduction_settings();

class LmsNoiseReduction {
 public:
  LmsNoiseReduction();
  void reset() { lms_.reset(); }
  void process(std::int16_t* samples, std::int32_t count);

 private:
  LmsPredictor lms_;
};

}  // namespace zerbin
