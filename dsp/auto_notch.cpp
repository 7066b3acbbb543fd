#include "dsp/auto_notch.h"

#include <algorithm>
#include <limits>

namespace zerbin {

namespace {
constexpr double kSteadyRatio = 0.25;  // lowest / highest power over the window: within 6 dB
// Bins notched beside a carrier's peak: on the side of its stronger
// neighbour (where the carrier lies) and on the other.
constexpr int kNotchCarrierSide = 2;
constexpr int kNotchOtherSide = 1;
// Below this a bin is silence, not a carrier (power of a frame of
// samples of about 1 in size).
constexpr double kSilence = 1e4;
constexpr double kHuge = std::numeric_limits<double>::max();
}  // namespace

AutoNotch::AutoNotch() { reset(); }

void AutoNotch::reset() {
  frames_.reset();
  for (auto& a : sub_min_) a.fill(0.0);
  for (auto& a : sub_max_) a.fill(kHuge);
  cur_min_.fill(kHuge);
  cur_max_.fill(0.0);
  notched_.fill(false);
  frame_in_sub_ = 0;
  sub_ = 0;
}

void AutoNotch::process(std::int16_t* samples, std::int32_t count) {
  frames_.process(samples, count,
                  [this](const StftBinArray& power, StftBinArray& gain) { weigh(power, gain); });
}

int AutoNotch::notched_bins() const {
  return static_cast<int>(std::count(notched_.begin(), notched_.end(), true));
}

void AutoNotch::weigh(const StftBinArray& power, StftBinArray& gain) {
  for (int k = 0; k < kStftBins; ++k) {
    cur_min_[k] = std::min(cur_min_[k], power[k]);
    cur_max_[k] = std::max(cur_max_[k], power[k]);
  }
  // Lowest and highest over the window (the finished stretches and this one).
  StftBinArray low = cur_min_, high = cur_max_;
  for (int s = 0; s < kSubBlocks; ++s) {
    for (int k = 0; k < kStftBins; ++k) {
      low[k] = std::min(low[k], sub_min_[s][k]);
      high[k] = std::max(high[k], sub_max_[s][k]);
    }
  }
  if (++frame_in_sub_ == kFramesPerSub) {
    sub_min_[sub_] = cur_min_;
    sub_max_[sub_] = cur_max_;
    sub_ = (sub_ + 1) % kSubBlocks;
    cur_min_.fill(kHuge);
    cur_max_.fill(0.0);
    frame_in_sub_ = 0;
  }

  notched_.fill(false);
  for (int k = 1; k + 1 < kStftBins; ++k) {
    const bool steady = low[k] > kSilence && low[k] >= kSteadyRatio * high[k];
    const bool peak = low[k] >= low[k - 1] && low[k] >= low[k + 1];
    if (!steady || !peak) continue;
    // The carrier lies between the peak and its stronger neighbour: the
    // notch reaches one bin further on that side than on the other.
    const bool above = low[k + 1] >= low[k - 1];
    const int first = std::max(0, k - (above ? kNotchOtherSide : kNotchCarrierSide));
    const int last = std::min(kStftBins - 1, k + (above ? kNotchCarrierSide : kNotchOtherSide));
    for (int b = first; b <= last; ++b) {
      notched_[b] = true;
      gain[b] = 0.0;
    }
  }
}

}  // namespace zerbin
