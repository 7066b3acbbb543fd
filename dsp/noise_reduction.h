#pragma once

// Noise reduction for the 8000 Hz audio: a Wiener-type weight on every
// bin of the short-time spectrum (StftFrames). The noise in each bin is
// estimated from the lowest smoothed power the bin has had in the last
// second (minimum statistics: speech and keyed signals pause, noise does
// not), so the estimate follows noise that rises or falls. A steady tone
// or carrier never pauses, and would pass for noise in its own bins: the
// estimate for a bin is therefore the median of those lowest powers over
// the 17 bins around it, where noise is wide and a tone is narrow. The
// weight follows the a-priori SNR of the decision-directed kind (smoothed
// over frames), which keeps lone noise peaks from coming and going as
// "musical" tones, and never falls below kNoiseFloorGain, which keeps a
// quiet bed of the noise rather than silence between words. Against the
// LMS predictor (LmsNoiseReduction) it gains more at every SNR, keeps
// tones within a fraction of a dB and keeps the voice's upper harmonics.
// Delay: kStftDelay (64 ms).

#include <array>
#include <cstdint>

#include "dsp/stft_frames.h"

namespace zerbin {

inline constexpr double kNoiseFloorGain = 0.12;  // -18 dB

class NoiseReduction {
 public:
  NoiseReduction();
  void reset();
  void process(std::int16_t* samples, std::int32_t count);

  // The noise power estimated for a bin in the latest frame.
  double noise_estimate(int bin) const { return noise_[bin]; }

 private:
  void weigh(const StftBinArray& power, StftBinArray& gain);
  void estimate_noise();

  static constexpr int kFramesPerSub = 8;
  static constexpr int kSubBlocks = 8;  // 8 x 8 frames of 16 ms: about a second
  StftFrames frames_;
  StftBinArray smoothed_{};
  std::array<StftBinArray, kSubBlocks> sub_min_{};
  StftBinArray cur_min_{};
  StftBinArray lowest_{};
  StftBinArray noise_{};
  StftBinArray last_clean_{};  // the previous frame's weighted power
  int frame_in_sub_ = 0;
  int sub_ = 0;
  bool started_ = false;
  int filling_frames_ = 0;  // frames still partly before the start
};

}  // namespace zerbin
