#include "dsp/stft_frames.h"

#include <algorithm>

#include "dsp/audio_level.h"

namespace zerbin {

namespace {
// A Hann window squared, at a quarter frame's hop, adds up to 1.5.
constexpr double kOverlapScale = 1.0 / 1.5;
}  // namespace

StftFrames::StftFrames() {
  for (int k = 0; k < kStftPoints; ++k) window_[k] = win_hanning(kStftPoints, k);
  reset();
}

void StftFrames::reset() {
  input_.fill(0.0);
  sum_.fill(0.0);
  ready_.fill(0);
  filled_ = 0;
}

void StftFrames::analyse() {
  for (int k = 0; k < kStftPoints; ++k) {
    re_[k] = input_[k] * window_[k];
    im_[k] = 0.0;
  }
  fft_transform(re_, im_, kStftPoints, 0);
  for (int k = 0; k < kStftBins; ++k) power_[k] = re_[k] * re_[k] + im_[k] * im_[k];
  // The oldest hop leaves the frame.
  std::copy(input_.begin() + kStftHop, input_.end(), input_.begin());
}

void StftFrames::synthesise() {
  // A real signal's spectrum: bin k and bin N - k carry the same weight.
  for (int k = 0; k < kStftBins; ++k) {
    re_[k] *= gain_[k];
    im_[k] *= gain_[k];
    if (k > 0 && k < kStftPoints / 2) {
      re_[kStftPoints - k] *= gain_[k];
      im_[kStftPoints - k] *= gain_[k];
    }
  }
  fft_transform(re_, im_, kStftPoints, 1);
  for (int k = 0; k < kStftPoints; ++k) sum_[k] += re_[k] * window_[k] * kOverlapScale;
  // The first hop has all its frames now.
  for (int k = 0; k < kStftHop; ++k) ready_[k] = saturate_sample(sum_[k]);
  std::copy(sum_.begin() + kStftHop, sum_.end(), sum_.begin());
  std::fill(sum_.end() - kStftHop, sum_.end(), 0.0);
}

}  // namespace zerbin
