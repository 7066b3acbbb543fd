#pragma once

// Finds CW signals in the band for the skimmer: a short-time spectrum of
// the input (Hann window, bins of about 12 Hz, half-overlapping frames)
// in which a signal is a narrow peak well above the noise that keys on
// and off.
//
// A peak counts when, within a second, it stands twice at least 12 times
// above the mean noise of a bin (the noise is the median bin over ln 2);
// alone in its bin-frame, noise reaches that about once in 160000. A
// steady carrier is no CW signal: its bin must have been near the noise
// within the last few seconds. A peak beside a much stronger one (20 dB
// within 100 Hz) is taken for the stronger one's keying sidebands.
//
// Set-up sizes everything; push() allocates nothing.

#include <complex>
#include <cstdint>

#include "dsp/fft.h"

namespace zerbin {

class CwSignalFinder {
 public:
  struct Found {
    double offset_hz;   // from the band's centre
    double power;       // of the peak's bin, over the mean noise of a bin
  };
  static constexpr int kMaxFound = 16;  // per frame

  // False for a rate the finder cannot take (8000 to 192000 Hz).
  bool set_up(std::int32_t rate);

  // Takes input frames; each time a spectrum frame is complete, calls
  // found(list, count) with the peaks that became signals in it.
  template <typename OnFound>
  void push(const std::complex<float>* in, std::int32_t frames, OnFound&& found) {
    for (std::int32_t n = 0; n < frames; ++n) {
      frame_[filled_++] = in[n];
      if (filled_ < points_) continue;
      const int count = analyse();
      if (count > 0) found(found_, count);
      // Half-overlapping frames: the second half becomes the first.
      std::copy(frame_ + points_ / 2, frame_ + points_, frame_);
      filled_ = points_ / 2;
    }
  }

  // Tells the finder a signal is already followed near this offset, so
  // that it is not found again.
  void set_followed(const double* offsets_hz, int count);

  std::int32_t points() const { return points_; }
  double bin_hz() const { return static_cast<double>(rate_) / points_; }

 private:
  int analyse();
  std::int32_t bin_of(double offset_hz) const;

  std::int32_t rate_ = 0;
  std::int32_t points_ = 0;
  std::int32_t filled_ = 0;
  std::complex<float> frame_[kMaxFftPoints];
  SpectrumArray re_{};
  SpectrumArray im_{};
  double window_[kMaxFftPoints];
  double power_[kMaxFftPoints];
  double sorted_[kMaxFftPoints];
  float hits_[kMaxFftPoints];         // recent frames with a peak here, decaying
  std::int32_t since_low_[kMaxFftPoints];  // frames since the bin was near the noise
  bool followed_[kMaxFftPoints];
  Found found_[kMaxFound];
};

}  // namespace zerbin
