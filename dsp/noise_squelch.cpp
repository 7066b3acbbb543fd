#include "dsp/noise_squelch.h"

#include <algorithm>
#include <cmath>

namespace zerbin {

void NoiseSquelch::set(double open_below, double close_above, double rate) {
  open_below_ = open_below;
  close_above_ = close_above;
  average_coeff_ = 1.0 - std::exp(-kNoiseEvery / (kAverageS * rate));
  ramp_step_ = 1.0 / (kRampS * rate);
  reset();
}

void NoiseSquelch::reset() {
  // Closed, its noise estimate as high as a dead channel's, so it opens
  // only once a carrier has quieted the noise for a while.
  noise_power_ = close_above_ * 4.0;
  gain_ = 0.0;
  open_ = false;
  since_noise_ = 0;
}

void NoiseSquelch::process(double* audio, const double* noise, std::int32_t count,
                           double channel_power) {
  const bool dead = channel_power < kDeadPower;
  std::int32_t next = 0;
  for (std::int32_t n = 0; n < count; ++n) {
    if (++since_noise_ == kNoiseEvery) {
      since_noise_ = 0;
      noise_power_ += average_coeff_ * (noise[next] * noise[next] - noise_power_);
      ++next;
    }
    if (dead) {
      open_ = false;
    } else if (!open_ && noise_power_ < open_below_) {
      open_ = true;
    } else if (open_ && noise_power_ > close_above_) {
      open_ = false;
    }
    gain_ = open_ ? std::min(1.0, gain_ + ramp_step_) : std::max(0.0, gain_ - ramp_step_);
    audio[n] *= gain_;
  }
}

}  // namespace zerbin
