/*
 * Finds keyed narrow peaks in half-overlapping Hann-windowed spectra. analyse() takes the mean
 * noise of a bin from the median power and keeps per-bin state across frames: decaying hit scores,
 * and frames since the bin was near the noise. A peak is reported once it has scored enough hits,
 * stands clear of much stronger bins, was recently quiet and is not masked by set_followed().
 */
#include "dsp/cw_signal_finder.h"

#include <algorithm>
#include <cmath>

namespace zerbin {

namespace {

constexpr double kPeakOverNoise = 12.0;
constexpr double kNearNoise = 4.0;
constexpr double kSidebandRatio = 100.0;  // 20 dB
constexpr double kSidebandReachHz = 100.0;
constexpr double kFollowedReachHz = 40.0;
constexpr float kHitsToFind = 2.0f;
constexpr float kHitDecay = 0.12f;  // a hit is forgotten after about a second

}  // namespace

bool CwSignalFinder::set_up(std::int32_t rate) {
  if (rate < 8000 || rate > 192000) return false;
  // At 48000 Hz the size grows to 4096 points, bins of 11.7 Hz, if kMaxFftPoints allows.
  rate_ = rate;
  // Bins of 16 Hz at most: two signals 60 Hz apart lie four bins apart.
  points_ = 256;
  while (points_ < kMaxFftPoints && static_cast<double>(rate) / points_ > 16.0) points_ *= 2;
  for (std::int32_t k = 0; k < points_; ++k) window_[k] = win_hanning(points_, k);
  filled_ = 0;
  std::fill(hits_, hits_ + points_, 0.0f);
  // Bins start as if loud for a long time, so no peak counts as keyed until its bin has been near
  // the noise.
  std::fill(since_low_, since_low_ + points_, 1 << 20);
  std::fill(followed_, followed_ + points_, false);
  return true;
}

std::int32_t CwSignalFinder::bin_of(double offset_hz) const {
  const auto k = static_cast<std::int32_t>(std::lround(offset_hz / bin_hz()));
  // Negative offsets wrap to the upper half, where the FFT keeps them: bin -3 becomes points_ - 3.
  return ((k % points_) + points_) % points_;
}

void CwSignalFinder::set_followed(const double* offsets_hz, int count) {
  std::fill(followed_, followed_ + points_, false);
  const auto reach = static_cast<std::int32_t>(std::ceil(kFollowedReachHz / bin_hz()));
  for (int s = 0; s < count; ++s) {
    const std::int32_t centre = bin_of(offsets_hz[s]);
    for (std::int32_t d = -reach; d <= reach; ++d) {
      followed_[((centre + d) % points_ + points_) % points_] = true;
    }
  }
}

int CwSignalFinder::analyse() {
  for (std::int32_t k = 0; k < points_; ++k) {
    re_[k] = frame_[k].real() * window_[k];
    im_[k] = frame_[k].imag() * window_[k];
  }
  fft_forward(re_, im_, points_);
  for (std::int32_t k = 0; k < points_; ++k) power_[k] = re_[k] * re_[k] + im_[k] * im_[k];
  std::copy(power_, power_ + points_, sorted_);
  std::nth_element(sorted_, sorted_ + points_ / 2, sorted_ + points_);
  // The power of a noise bin is exponential: its median is ln 2 of its mean.
  const double noise = std::max(sorted_[points_ / 2] / 0.6931471805599453, 1e-30);

  const auto side = static_cast<std::int32_t>(std::ceil(kSidebandReachHz / bin_hz()));
  auto at = [&](std::int32_t k) { return power_[((k % points_) + points_) % points_]; };
  int count = 0;
  for (std::int32_t k = 0; k < points_; ++k) {
    // Scores lose 0.12 per frame before a peak adds one, so a peak held in one bin scores 1, then
    // 1.88, then 2.76, and passes kHitsToFind on its third frame.
    hits_[k] = std::max(0.0f, hits_[k] - kHitDecay);
    if (power_[k] < kNearNoise * noise) {
      since_low_[k] = 0;
    } else if (since_low_[k] < (1 << 20)) {
      ++since_low_[k];
    }
  }
  for (std::int32_t k = 0; k < points_; ++k) {
    const double p = power_[k];
    if (p < kPeakOverNoise * noise) continue;
    // Only the highest bin within two on each side goes on; ties pass.
    if (p < at(k - 1) || p < at(k + 1) || p < at(k - 2) || p < at(k + 2)) continue;
    bool sideband = false;
    for (std::int32_t d = 3; d <= side && !sideband; ++d) {
      sideband = at(k - d) > kSidebandRatio * p || at(k + d) > kSidebandRatio * p;
    }
    if (sideband) continue;
    // A drifting signal's peak moves; its hits go with it.
    const float before = std::max({hits_[k], hits_[(k + 1) % points_],
                                   hits_[(k + points_ - 1) % points_]});
    // The score grows even for followed bins or a full list.
    hits_[k] = before + 1.0f;
    if (hits_[k] < kHitsToFind || followed_[k] || count >= kMaxFound) continue;
    // Keyed: near the noise some time in the last 50 frames or so.
    const std::int32_t quiet = std::min({since_low_[k], since_low_[(k + 1) % points_],
                                         since_low_[(k + points_ - 1) % points_]});
    if (quiet > 50) continue;
    // The peak between bins: a parabola through the log powers.
    const double a = std::log(at(k - 1) + 1e-30);
    const double b = std::log(p);
    const double c = std::log(at(k + 1) + 1e-30);
    const double denominator = a - 2.0 * b + c;
    // The vertex lies 0.5(a - c)/(a - 2b + c) bins from k. At a local maximum the denominator is
    // not positive, and zero gives no shift. With a = b - 1 and c = b - 3 the shift is -0.25,
    // toward the stronger side.
    const double shift = denominator < 0.0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
    // At 4096 points, bin 4093 is -3 bins.
    const std::int32_t signed_k = k < points_ / 2 ? k : k - points_;
    found_[count++] = {(signed_k + shift) * bin_hz(), p / noise};
    hits_[k] = 0.0f;
  }
  return count;
}

}  // namespace zerbin
