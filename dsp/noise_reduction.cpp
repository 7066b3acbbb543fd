#include "dsp/noise_reduction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerbin {

namespace {
constexpr double kSmoothing = 0.8;     // of each bin's power from frame to frame
// The lowest of the smoothed power lies below its mean; this brings the
// estimate back up to about 1 dB under the noise's mean power (measured on
// white noise). A little low on purpose: where speech's quietest moments
// lie not far above the noise (unpaused speech at 5 dB SNR), a full
// estimate takes some of them away with it.
constexpr double kMinimumBias = 1.8;
// Share of the previous frame in the a-priori SNR. More would smooth the
// weights further against musical noise, but lag at every onset and on
// every quiet syllable: at 0.96 the speech came out less intelligible than
// it went in from 15 dB SNR up.
constexpr double kDecisionDirected = 0.8;  // share of the previous frame in the a-priori SNR
// Steady: the highest of a band's sub-block minima within 7 dB of the
// lowest. Noise stays within about 6 dB; unpaused speech spreads 8 to 18.
constexpr double kSteadySpread = 5.0;
// Transparency at high SNR: over the talker's peaks (the frame SNR, held
// and falling kPeakFallDbPerSecond) the weights move towards 1 from
// kTransparentFromDb to kTransparentFromDb + kTransparentSpanDb.
constexpr double kPeakFallDbPerSecond = 3.0;
constexpr double kTransparentFromDb = 25.0;
constexpr double kTransparentSpanDb = 10.0;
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
  for (auto& a : sub_quiet_min_) a.fill(kHuge);
  cur_quiet_min_.fill(kHuge);
  noise_.fill(kNoiseFloorPower);
  last_clean_.fill(0.0);
  frame_in_sub_ = 0;
  sub_ = 0;
  started_ = false;
  peak_snr_db_ = 0.0;
  settled_ = false;
  filling_frames_ = kStftPoints / kStftHop - 1;
}

void NoiseReduction::process(std::int16_t* samples, std::int32_t count) {
  frames_.process(samples, count,
                  [this](const StftBinArray& power, StftBinArray& gain) { weigh(power, gain); });
}

void NoiseReduction::estimate_noise() {
  int filled = 0;  // sub-blocks with a minimum of their own
  for (const StftBinArray& s : sub_min_) filled += s[0] < kHuge ? 1 : 0;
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
  // A whole second of sub-blocks first: a shorter stretch of unpaused
  // speech may hold no dip between syllables and pass for steady.
  settled_ = filled == kSubBlocks;
  std::array<bool, kGateBands> steady{};
  for (int b = 0; b < kGateBands; ++b) {
    steady[b] = filled == kSubBlocks && band_spread(b) <= kSteadySpread;
  }
  for (int k = 0; k < kStftBins; ++k) {
    const double low = median_near(lowest_, k);
    const double estimate = std::max(kNoiseFloorPower, kMinimumBias * low);
    // Only a steady floor may lift the estimate; anything may lower it.
    noise_[k] = steady[std::min(k / kGateWidth, kGateBands - 1)] ? estimate
                                                                : std::min(noise_[k], estimate);
  }
}

// The power of the quieter half of each band's bins, and its lowest in
// every sub-block.
void NoiseReduction::track_quiet_half(const StftBinArray& power) {
  std::array<double, kGateWidth> bins{};
  for (int b = 0; b < kGateBands; ++b) {
    std::copy(power.begin() + b * kGateWidth, power.begin() + (b + 1) * kGateWidth, bins.begin());
    std::nth_element(bins.begin(), bins.begin() + kGateWidth / 2, bins.end());
    double quiet = 0.0;
    for (int j = 0; j < kGateWidth / 2; ++j) quiet += bins[j];
    cur_quiet_min_[b] = std::min(cur_quiet_min_[b], quiet);
  }
  if (frame_in_sub_ + 1 == kFramesPerSub) {
    sub_quiet_min_[sub_] = cur_quiet_min_;
    cur_quiet_min_.fill(kHuge);
  }
}

double NoiseReduction::band_spread(int b) const {
  double low = kHuge, high = 0.0;
  for (const GateArray& s : sub_quiet_min_) {
    if (s[b] >= kHuge) continue;
    low = std::min(low, s[b]);
    high = std::max(high, s[b]);
  }
  return high / low;
}

// The median of a bin's and its 16 neighbours' values; near the ends of
// the spectrum the window slides inwards.
double NoiseReduction::median_near(const StftBinArray& values, int k) {
  const int first = std::clamp(k - kMedianHalfWidth, 0, kStftBins - static_cast<int>(near_.size()));
  std::copy(values.begin() + first, values.begin() + first + near_.size(), near_.begin());
  std::nth_element(near_.begin(), near_.begin() + kMedianHalfWidth, near_.end());
  return near_[kMedianHalfWidth];
}

// How far the weights open towards 1 (0 .. 1), from the SNR of the
// talker's peaks. Noise 30 dB under the voice is masked by it, and what
// little a weight could gain there it loses on the voice: the quieter
// parts of a word sit in bins where the noise is as strong, and a weight
// that comes and goes with the noise in them turns them up and down. A
// floor raised alone (weights never under it) is worse still than either
// end: the noise's bins keep more noise and the voice's bins still move.
// So the whole weight is blended with 1. A steady tone's SNR is its
// level, held: one at 20 dB SNR keeps all of the reduction.
double NoiseReduction::transparency(const StftBinArray& power) {
  double signal = 0.0, noise = 0.0;
  for (int k = 0; k < kStftBins; ++k) {
    signal += std::max(power[k] - noise_[k], 0.0);
    noise += noise_[k];
  }
  // Not before the estimate has its first whole second: until then the
  // noise reads as nothing and every frame as loud.
  if (settled_) {
    const double frame_db = 10.0 * std::log10(std::max(signal, 1e-9) / noise);
    constexpr double kFall = kPeakFallDbPerSecond * kStftHop / 8000.0;
    peak_snr_db_ = std::max(frame_db, peak_snr_db_ - kFall);
  }
  return std::clamp((peak_snr_db_ - kTransparentFromDb) / kTransparentSpanDb, 0.0, 1.0);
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
  track_quiet_half(power);
  estimate_noise();
  const double open = transparency(power);
  for (int k = 0; k < kStftBins; ++k) {
    const double posterior = power[k] / noise_[k];
    const double prior = kDecisionDirected * last_clean_[k] / noise_[k] +
                         (1.0 - kDecisionDirected) * std::max(posterior - 1.0, 0.0);
    const double g = std::max(kNoiseFloorGain, prior / (1.0 + prior));
    gain[k] = 1.0 - (1.0 - g) * (1.0 - open);
    last_clean_[k] = g * g * power[k];
  }
}

}  // namespace zerbin
