#include "dsp/agc.h"

#include <algorithm>
#include <cmath>

#include "dsp/audio_level.h"

namespace zerbin {

namespace {

// The gain falls with a 1 ms time constant: well inside the look-ahead,
// so a peak that enters it is met by a gain that has (almost) settled.
constexpr double kAttackSeconds = 0.001;
// The output is kept below half of full scale (6 dB above the target) even
// while the attack has not settled.
constexpr double kCeiling = 16384.0;

}  // namespace

AgcTiming agc_timing(AgcSpeed speed) {
  return speed == AgcSpeed::kFast ? AgcTiming{0.25, 20.0} : AgcTiming{0.5, 10.0};
}

Agc::Agc(AgcSpeed speed, double rate) : rate_(rate) {
  target_ = db_to_factor(kAgcTargetDbfs) * kFullScale;
  max_gain_ = db_to_factor(kAgcMaxGainDb);
  attack_ = 1.0 - std::exp(-1.0 / (kAttackSeconds * rate_));
  set_speed(speed);
  reset();
}

void Agc::set_speed(AgcSpeed speed) {
  timing_ = agc_timing(speed);
  decay_step_ = db_to_factor(timing_.decay_db_per_s / rate_);
  hang_samples_ = static_cast<std::int32_t>(timing_.hang_s * rate_);
}

void Agc::reset() {
  gain_ = max_gain_;
  hang_left_ = 0;
  line_.fill(0.0);
  pos_ = 0;
}

double Agc::gain_db() const { return factor_to_db(gain_); }

void Agc::process(std::int16_t* samples, std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    const double delayed = line_[pos_];
    line_[pos_] = samples[j];
    pos_ = pos_ + 1 == kAgcLookAhead ? 0 : pos_ + 1;

    // The largest magnitude about to come out, the newest sample included.
    double peak = 0.0;
    for (double v : line_) peak = std::max(peak, std::abs(v));
    const double wanted = peak > 0.0 ? std::min(max_gain_, target_ / peak) : max_gain_;

    if (wanted < gain_) {
      // In decibels, so that a fall of 60 dB settles as fast as one of 6.
      gain_ *= std::pow(wanted / gain_, attack_);
      hang_left_ = hang_samples_;
    } else if (hang_left_ > 0) {
      --hang_left_;
    } else {
      gain_ = std::min(wanted, gain_ * decay_step_);
    }

    double out = delayed * gain_;
    if (std::abs(out) > kCeiling) out = std::copysign(kCeiling, out);
    samples[j] = saturate_sample(out);
  }
}

}  // namespace zerbin
