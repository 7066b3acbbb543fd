#include "dsp/noise_reduction.h"

#include <algorithm>
#include <limits>

namespace zerbin {

namespace {
constexpr double kSmoothing = 0.8;     // of each bin's power from frame to frame
// The lowest of the smoothed power lies below its mean; this brings the
// estimate back up to the noise's mean power (measured on white noise).
constexpr double kMinimumBias = 2.5;
constexpr double kDecisionDirected = 0.96;  // share of the previous frame in the a-priori SNR
constexpr int kMedianHalfWidth = 8;         // bins each side
constexpr double kNoiseFloorPower = 1.0;    // no division by zero in silence
constexpr double kHuge = std::numeric_limits<double>::max();
}  // namespace

NoiseReduction::NoiseReduction() { reset(); }

void NoiseReduction::reset() {
  frames_.reset();
  smoothed_.fill(0.0);
  for (auto& a : sub_min_) a.fill(kHuge);
  cur_min_.fill(kHuge);
  lowest_.fill(0.0);
  noise_.fill(kNoiseFloorPower);
  last_clean_.fill(0.0);
  frame_in_sub_ = 0;
  sub_ = 0;
  started_ = false;
  filling_frames_ = kStftPoints / kStftHop - 1;
}

void NoiseReduction::process(std::int16_t* samples, std::int32_t count) {
  frames_.process(samples, count,
                  [this](const StftBinArray& power, StftBinArray& gain) { weigh(power, gain); });
}

void NoiseReduction::estimate_noise() {
  for (int k = 0; k < kStftBins; ++k) {
    cur_min_[k] = std::min(cur_min_[k], smoothed_[k]);
    double low = cur_min_[k];
    for (const StftBinArray& s : sub_min_) low = std::min(low, s[k]);
    lowest_[k] = low;
  }
  if (++frame_in_sub_ == kFramesPerSub) {
    sub_min_[sub_] = cur_min_;
    sub_ = (sub_ + 1) % kSubBlocks;
    cur_min_.fill(kHuge);
    frame_in_sub_ = 0;
  }
  std::array<double, 2 * kMedianHalfWidth + 1> near{};
  for (int k = 0; k < kStftBins; ++k) {
    // Near the ends of the spectrum the window slides inwards.
    const int first = std::clamp(k - kMedianHalfWidth, 0, kStftBins - static_cast<int>(near.size()));
    std::copy(lowest_.begin() + first, lowest_.begin() + first + near.size(), near.begin());
    std::nth_element(near.begin(), near.begin() + kMedianHalfWidth, near.end());
    noise_[k] = std::max(kNoiseFloorPower, kMinimumBias * near[kMedianHalfWidth]);
  }
}

void NoiseReduction::weigh(const StftBinArray& power, StftBinArray& gain) {
  // The first frames still hold the silence from before the start: their
  // minimum would hold the noise estimate at nothing for a whole second.
  if (filling_frames_ > 0) {
    --filling_frames_;
    return;
  }
  if (!started_) {
    smoothed_ = power;
    started_ = true;
  }
  for (int k = 0; k < kStftBins; ++k) {
    smoothed_[k] = kSmoothing * smoothed_[k] + (1.0 - kSmoothing) * power[k];
  }
  estimate_noise();
  for (int k = 0; k < kStftBins; ++k) {
    const double posterior = power[k] / noise_[k];
    const double prior = kDecisionDirected * last_clean_[k] / noise_[k] +
                         (1.0 - kDecisionDirected) * std::max(posterior - 1.0, 0.0);
    const double g = std::max(kNoiseFloorGain, prior / (1.0 + prior));
    gain[k] = g;
    last_clean_[k] = g * g * power[k];
  }
}

}  // namespace zerbin
