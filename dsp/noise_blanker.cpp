#include "dsp/noise_blanker.h"

#include <algorithm>
#include <cmath>

#include "dsp/le16.h"

namespace zerbin {

namespace {
constexpr double kAverageSeconds = 0.02;  // time constant of the average power

}  // namespace

NoiseBlanker::NoiseBlanker() { configure(48000.0, kBlankerDefaultDb); }

void NoiseBlanker::configure(double sample_rate, double level_db) {
  const double rate = std::clamp(sample_rate, 1000.0, kBlankerMaxRate);
  const double level = std::clamp(level_db, kBlankerMinDb, kBlankerMaxDb);
  if (rate == rate_ && level == level_db_) return;
  rate_ = rate;
  level_db_ = level;
  threshold_ = std::pow(10.0, level / 10.0);
  follow_ = 1.0 / (rate * kAverageSeconds);
  longest_ = static_cast<std::int32_t>(std::lround(rate * kLongestImpulseSeconds));
  guard_ = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(rate * kGuardSeconds)));
  delay_ = longest_ + 2 * guard_;
  reset();
}

void NoiseBlanker::reset() {
  frames_.fill(0);
  blank_.fill(0);
  newest_ = 0;
  average_ = 0.0;
  seen_ = 0;
  stretch_ = 0;
  hang_ = 0;
  blanked_ = 0;
}

void NoiseBlanker::end_stretch() {
  // The stretch and the guard before it are still in the ring (the delay
  // is longer than both); the guard after it is marked as it comes in.
  for (std::int32_t back = 1; back <= stretch_ + guard_; ++back) {
    blank_[(newest_ - back + kRing) % kRing] = 1;
  }
  hang_ = guard_;
  stretch_ = 0;
}

void NoiseBlanker::process(IqBlock block) {
  const std::int32_t warm_up = static_cast<std::int32_t>(rate_ * kAverageSeconds);
  for (std::int32_t f = 0; f < block.frames; ++f) {
    std::uint8_t* frame = block.bytes + static_cast<std::ptrdiff_t>(f) * 4;
    const std::int16_t i = read_le16(frame);
    const std::int16_t q = read_le16(frame + 2);
    const double power = static_cast<double>(i) * i + static_cast<double>(q) * q;

    newest_ = (newest_ + 1) % kRing;
    frames_[2 * newest_] = i;
    frames_[2 * newest_ + 1] = q;
    blank_[newest_] = 0;

    const bool above = seen_ >= warm_up && power > threshold_ * average_;
    if (above) {
      if (++stretch_ > longest_) {
        // Too long for an impulse: a stronger signal. Its level is the new average.
        stretch_ = 0;
        average_ = power;
      }
    } else {
      if (stretch_ > 0) end_stretch();
      if (hang_ > 0) {
        blank_[newest_] = 1;
        --hang_;
      } else {
        seen_ = std::min(seen_ + 1, warm_up);
        // A plain mean until the average has seen a time constant's worth.
        const double share = seen_ < warm_up ? 1.0 / seen_ : follow_;
        average_ += share * (power - average_);
      }
    }

    const std::int32_t out = (newest_ - delay_ + kRing) % kRing;
    const bool blank = blank_[out] != 0;
    blanked_ += blank ? 1 : 0;
    write_le16(frame, blank ? std::int16_t{0} : frames_[2 * out]);
    write_le16(frame + 2, blank ? std::int16_t{0} : frames_[2 * out + 1]);
  }
}

}  // namespace zerbin
