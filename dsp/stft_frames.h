#pragma once

// Short-time spectra of the 8000 Hz audio, for the routines that change
// the audio by weighting its spectrum (auto-notch, noise reduction):
// 512-point frames (15.625 Hz a bin) every 128 samples, each under a Hann
// window, transformed, weighted bin by bin, transformed back, windowed
// again and added up. The Hann window's sidelobes fall fast (-31 dB, then
// 18 dB an octave), so a steady tone stays in a few bins and weighting it
// down leaves its neighbours alone. With every weight 1 the output is the
// input delayed by kStftDelay samples, to within the final rounding.
// Fixed-size state; nothing allocated.

#include <array>
#include <cstdint>

#include "dsp/fft.h"

namespace zerbin {

inline constexpr int kStftPoints = 512;
inline constexpr int kStftHop = 128;
inline constexpr int kStftBins = kStftPoints / 2 + 1;  // 0 .. 4000 Hz
inline constexpr int kStftDelay = kStftPoints;        // 64 ms
inline constexpr double kStftBinHz = 8000.0 / kStftPoints;

using StftBinArray = std::array<double, kStftBins>;

class StftFrames {
 public:
  StftFrames();
  void reset();

  // Runs the samples through. For every finished frame, weigh(power, gain)
  // is given the frame's power per bin (0 .. kStftBins-1) and sets each
  // bin's weight (gain starts at 1 for every bin).
  template <typename Weigh>
  void process(std::int16_t* samples, std::int32_t count, Weigh&& weigh) {
    for (std::int32_t j = 0; j < count; ++j) {
      input_[kStftPoints - kStftHop + filled_] = samples[j];
      samples[j] = ready_[filled_];
      if (++filled_ == kStftHop) {
        analyse();
        gain_.fill(1.0);
        weigh(static_cast<const StftBinArray&>(power_), gain_);
        synthesise();
        filled_ = 0;
      }
    }
  }

 private:
  void analyse();
  void synthesise();

  std::array<double, kStftPoints> window_{};
  std::array<double, kStftPoints> input_{};    // the latest frame's samples
  std::array<double, kStftPoints> sum_{};      // overlap-add of the frames so far
  std::array<std::int16_t, kStftHop> ready_{};  // finished output, played out next
  StftBinArray power_{};
  StftBinArray gain_{};
  SpectrumArray re_{}, im_{};
  int filled_ = 0;
};

}  // namespace zerbin
