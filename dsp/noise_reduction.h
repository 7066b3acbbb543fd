#pragma once

// Noise reduction for the 8000 Hz audio: a Wiener-type weight on every
// bin of the short-time spectrum (StftFrames). The noise in each bin is
// estimated from the lowest smoothed power the bin has had in the last
// second (minimum statistics: speech and keyed signals pause, noise does
// not), so the estimate follows noise that rises or falls. A steady tone
// or carrier never pauses, and would pass for noise in its own bins: the
// estimate for a bin is therefore the median of those lowest powers over
// the 17 bins around it, where noise is wide and a tone is narrow. The
// weight follows the a-priori SNR of the decision-directed kind (a fifth
// of it new each frame, so that onsets and quiet syllables are not held
// down), which keeps lone noise peaks from coming and going as "musical"
// tones, and never falls below kNoiseFloorGain, which keeps a quiet bed of
// the noise rather than silence between words. When the talker's peaks
// stand 25 dB and more above the noise, the weights open towards 1 (all
// the way at 35 dB): there the noise is masked by the voice and the
// speech is better left alone. Against the LMS predictor
// (LmsNoiseReduction) it keeps the voice's upper harmonics and leaves
// speech a higher segmental SNR at every SNR (from 10 dB up the LMS's is
// below its input's); on a lone tone in white noise the LMS gains a few dB
// more.
//
// Speech that never pauses (fast talk, a contest pile-up) has no quiet
// moment of noise alone: the dips between its syllables would be taken for
// the noise and the quieter syllables turned down with it. What tells them
// apart is that noise is steady: in each 1000 Hz band, the quieter half of
// the bins has about the same lowest power in every 64 ms of the second,
// whereas speech dips in all its bins at once between syllables and not in
// between. So the estimate may rise only while its band has been steady
// for the whole second; it may fall at any time.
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
  double transparency(const StftBinArray& power);
  double median_near(const StftBinArray& values, int k);
  void track_quiet_half(const StftBinArray& power);
  double band_spread(int band) const;

  static constexpr int kGateWidth = 64;  // bins: 1000 Hz
  static constexpr int kGateBands = (kStftBins - 1) / kGateWidth;
  using GateArray = std::array<double, kGateBands>;

  static constexpr int kMedianHalfWidth = 8;  // bins each side

  static constexpr int kFramesPerSub = 4;
  static constexpr int kSubBlocks = 16;  // 16 x 4 frames of 16 ms: about a second
  StftFrames frames_;
  StftBinArray smoothed_{};
  std::array<StftBinArray, kSubBlocks> sub_min_{};
  StftBinArray cur_min_{};
  StftBinArray lowest_{};
  // The power of each band's quieter half of bins: its lowest in every sub-block.
  std::array<GateArray, kSubBlocks> sub_quiet_min_{};
  GateArray cur_quiet_min_{};
  std::array<double, 2 * kMedianHalfWidth + 1> near_{};
  StftBinArray noise_{};
  StftBinArray last_clean_{};  // the previous frame's weighted power
  double peak_snr_db_ = 0.0;  // the talker's peaks over the noise
  bool settled_ = false;  // the noise estimate has had a whole second
  int frame_in_sub_ = 0;
  int sub_ = 0;
  bool started_ = false;
  int filling_frames_ = 0;  // frames still partly before the start
};

}  // namespace zerbin
