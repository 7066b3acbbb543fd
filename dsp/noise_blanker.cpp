#include "dsp/noise_blanker.h"

#include <algorithm>
#include <cmath>

#include "dsp/le16.h"

namespace zerbin {

namespace {
// The average power rises slowly and falls fast, so clicks the blanker has
// not yet caught (at the start, or a burst of them) cannot lift it above
// themselves; on steady noise it settles a little below the mean power.
constexpr double kRiseSeconds = 0.1;
constexpr double kFallSeconds = 0.04;

}  // namespace

NoiseBlanker::NoiseBlanker() { configure(48000.0, kBlankerDefaultDb); }

void NoiseBlanker::configure(double sample_rate, double level_db) {
  const double rate = std::clamp(sample_rate, 1000.0, kBlankerMaxRate);
  const double level = std::clamp(level_db, kBlankerMinDb, kBlankerMaxDb);
  if (rate == rate_ && level == level_db_) return;
  rate_ = rate;
  level_db_ = level;
  threshold_ = std::pow(10.0, level / 10.0);
  rise_ = 1.0 / (rate * kRiseSeconds);
  fall_ = 1.0 / (rate * kFallSeconds);
  longest_ = static_cast<std::int32_t>(std::lround(rate * kLongestImpulseSeconds));
  guard_ = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(rate * kGuardSeconds)));
  delay_ = longest_ + 2 * guard_ + 1;
  reset();
}

void NoiseBlanker::reset() {
  frames_.fill(0);
  blank_.fill(0);
  newest_ = 0;
  average_ = 0.0;
  started_ = false;
  stretch_ = 0;
  quiet_ = 0;
  stretch_power_ = 0.0;
  blanked_ = 0;
}

void NoiseBlanker::end_stretch() {
  // The quiet frames after it (the guard after), the stretch and the guard
  // before it are all still in the ring: the delay is longer than the three.
  for (std::int32_t back = 0; back < quiet_ + stretch_ + guard_; ++back) {
    blank_[(newest_ - back + kRing) % kRing] = 1;
  }
  stretch_ = 0;
  quiet_ = 0;
  stretch_power_ = 0.0;
}

void NoiseBlanker::process(RecordedFrames block) {
  for (std::int32_t f = 0; f < block.frames; ++f) {
    std::uint8_t* frame = block.bytes + static_cast<std::ptrdiff_t>(f) * 4;
    const std::int16_t i = read_le16(frame);
    const std::int16_t q = read_le16(frame + 2);
    const double power = static_cast<double>(i) * i + static_cast<double>(q) * q;

    newest_ = (newest_ + 1) % kRing;
    frames_[2 * newest_] = i;
    frames_[2 * newest_ + 1] = q;
    blank_[newest_] = 0;

    if (!started_) {
      average_ = power;
      started_ = true;
    }
    const bool above = power > threshold_ * average_;
    if (stretch_ > 0) {
      // A stretch goes on through dips shorter than the guard (a click
      // rings; a signal's power swings with its waveform).
      stretch_power_ += power;
      if (above) {
        stretch_ += quiet_ + 1;
        quiet_ = 0;
      } else if (++quiet_ > guard_) {
        end_stretch();
      }
      if (stretch_ > longest_) {
        // Too long for an impulse: a stronger signal. Its level is the new average.
        average_ = stretch_power_ / (stretch_ + quiet_);
        stretch_ = 0;
        quiet_ = 0;
        stretch_power_ = 0.0;
      }
    } else if (above) {
      stretch_ = 1;
      stretch_power_ = power;
    } else {
      average_ += (power > average_ ? rise_ : fall_) * (power - average_);
    }

    const std::int32_t out = (newest_ - delay_ + kRing) % kRing;
    const bool blank = blank_[out] != 0;
    blanked_ += blank ? 1 : 0;
    write_le16(frame, blank ? std::int16_t{0} : frames_[2 * out]);
    write_le16(frame + 2, blank ? std::int16_t{0} : frames_[2 * out + 1]);
  }
}

}  // namespace zerbin
