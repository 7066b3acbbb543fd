#pragma once

// Auto-notch for SSB audio: takes steady carriers (heterodynes) out and
// leaves the voice as it was. It works on short-time spectra (StftFrames):
// a carrier is a bin whose power has stayed within 6 dB of itself for the
// last quarter second, the highest of its neighbours; speech never does
// that, because its pitch glides and its syllables come and go. Only the
// six bins around each carrier (under 50 Hz either side) are set to 0; the
// carrier's Hann spectrum lies within them to -40 dB, so the
// rest of the voice passes untouched and no noise is added, and a carrier
// drifting by a few Hz a second stays found. Several carriers at once are
// each notched. An adaptive predictor (LMS) was tried first: its
// prediction error is the output, and that error carries the speech's own
// unpredictability plus the carrier's tracking noise spread over the whole
// band (9 to 13 dB more than the voice alone beside a strong carrier).
// Delay: kStftDelay (64 ms). Not for CW, where the wanted signal is a
// steady tone.

#include <array>
#include <cstdint>

#include "dsp/stft_frames.h"

namespace zerbin {

class AutoNotch {
 public:
  AutoNotch();
  void reset();
  void process(std::int16_t* samples, std::int32_t count);

  // How many bins the latest frame notched.
  int notched_bins() const;

 private:
  void weigh(const StftBinArray& power, StftBinArray& gain);

  // The lowest and highest power of each bin over the last kSubBlocks
  // stretches of kFramesPerSub frames, and over the current stretch.
  static constexpr int kFramesPerSub = 4;
  static constexpr int kSubBlocks = 4;
  StftFrames frames_;
  std::array<StftBinArray, kSubBlocks> sub_min_{}, sub_max_{};
  StftBinArray cur_min_{}, cur_max_{};
  std::array<bool, kStftBins> notched_{};
  int frame_in_sub_ = 0;
  int sub_ = 0;
};

}  // namespace zerbin
