#include "dsp/noise_blanker.h"

#include <algorithm>
#include <cmath>

#include "dsp/le16.h"

namespace zerbin {

namespace {
// The average power follows the signal within some 30 ms, so a voice
// coming up soon sets its own level: were it slower, the pitch peaks of a
// syllable's first moments would stand above it like clicks, and being
// blanked they would never count towards it. Clicks it has not caught
// would lift it too (at the start, or after a strong signal went away, a
// dense train of them could keep it up for as long as they last), so
// the level is taken no higher than kMedianSpan times the median power,
// which clicks (under half of the time) cannot move: it is followed by
// steps of a fixed share up or down, as the frames fall above or below
// it. And for its first time constant the average drops at once to any
// lower frame, in case the first frame was a click.
constexpr double kRiseSeconds = 0.03;
constexpr double kFallSeconds = 0.03;
constexpr double kMedianSeconds = 0.005;  // time for a step of e
constexpr double kMedianSpan = 100.0;     // 20 dB: above a voice's mean over its median
// A level below this (1 LSB on I or Q) is taken as this: a lone LSB in
// digital silence (a recording's quiet start) would stand out like a click.
constexpr double kSilencePower = 1.0;

}  // namespace

NoiseBlanker::NoiseBlanker() { configure(48000.0, kBlankerDefaultDb); }

void NoiseBlanker::configure(double sample_rate, double level_db) {
  const double rate = std::clamp(sample_rate, 1000.0, kBlankerMaxRate);
  const double level = std::clamp(level_db, kBlankerMinDb, kBlankerMaxDb);
  if (rate == rate_ && level == level_db_) return;
  rate_ = rate;
  level_db_ = level;
  threshold_ = std::pow(10.0, level / 10.0);
  tail_ = std::pow(10.0, kTailShare * level / 10.0);
  rise_ = 1.0 / (rate * kRiseSeconds);
  median_step_ = 1.0 / (rate * kMedianSeconds);
  fall_ = 1.0 / (rate * kFallSeconds);
  longest_ = static_cast<std::int32_t>(std::lround(rate * kLongestImpulseSeconds));
  guard_ = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(rate * kGuardSeconds)));
  delay_ = longest_ + 2 * guard_ + 1 + kGapOrder + guard_;
  fit_ = std::min<std::int32_t>(kGapFitMax, static_cast<std::int32_t>(std::lround(rate * kGapFitSeconds)));
  fit_ = std::min(fit_, kRing - delay_ - 2);
  hold_ = static_cast<std::int32_t>(std::lround(rate * kGapHoldSeconds));
  reset();
}

void NoiseBlanker::reset() {
  frames_.fill(0);
  blank_.fill(0);
  newest_ = 0;
  average_ = 0.0;
  started_ = false;
  median_ = 0.0;
  warming_ = static_cast<std::int32_t>(std::lround(rate_ * kRiseSeconds));
  stretch_ = 0;
  quiet_ = 0;
  blanked_ = 0;
  filling_ = 0;
}

void NoiseBlanker::end_stretch() {
  // The quiet frames after it (the guard after), the stretch and the guard
  // before it are all still in the ring: the delay is longer than the three.
  for (std::int32_t back = 0; back < quiet_ + stretch_ + guard_; ++back) {
    blank_[(newest_ - back + kRing) % kRing] = 1;
  }
  stretch_ = 0;
  quiet_ = 0;
}

void NoiseBlanker::blank_risen_over(double level) {
  // Clicks that rode on the signal as it came up (a voice out of silence)
  // stand out above the level it came to: those are blanked after all.
  const std::int32_t length = stretch_ + quiet_;
  for (std::int32_t back = 0; back < length; ++back) {
    const std::int32_t k = (newest_ - back + kRing) % kRing;
    const double power = static_cast<double>(frames_[2 * k]) * frames_[2 * k] +
                         static_cast<double>(frames_[2 * k + 1]) * frames_[2 * k + 1];
    if (power <= threshold_ * std::max(level, kSilencePower)) continue;
    for (std::int32_t g = std::max(0, back - guard_); g <= std::min(length + guard_ - 1, back + guard_); ++g) {
      blank_[(newest_ - g + kRing) % kRing] = 1;
    }
  }
}

std::int32_t NoiseBlanker::fill_gap(std::int32_t out) {
  const auto at = [](std::int32_t index) { return (index + kRing) % kRing; };
  // Frames up to `settled` are known: none of them will be blanked later
  // (a stretch under way, or one starting with the next frame, marks the
  // guard before it too).
  const std::int32_t pending = stretch_ > 0 ? stretch_ + quiet_ + guard_ : guard_;
  const std::int32_t known = delay_ - pending;  // frames after `out` that are settled
  std::int32_t gap = 1;
  while (gap <= known && blank_[at(out + gap)] != 0) ++gap;
  std::int32_t after = 0;
  while (after < kGapOrder && gap + after <= known && blank_[at(out + gap + after)] == 0) ++after;

  // The frames before the gap have gone out already: they hold what went out.
  GapFill::Sample* x = gap_.samples();
  for (std::int32_t j = 0; j < fit_ + gap + after; ++j) {
    const std::int32_t k = at(out - fit_ + j);
    x[j] = {static_cast<double>(frames_[2 * k]), static_cast<double>(frames_[2 * k + 1])};
  }
  gap_.fill(fit_, gap, after, kGapOrder, hold_);
  const auto sample = [](double v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
  };
  for (std::int32_t j = 0; j < gap; ++j) {
    const std::int32_t k = at(out + j);
    frames_[2 * k] = sample(x[fit_ + j].real());
    frames_[2 * k + 1] = sample(x[fit_ + j].imag());
  }
  return gap;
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
      average_ = median_ = power;
      started_ = true;
    }
    median_ = std::max(median_, kSilencePower) * (power > median_ ? 1.0 + median_step_ : 1.0 - median_step_);
    const double reference = std::max(std::min(average_, kMedianSpan * median_), kSilencePower);
    const bool above = power > (stretch_ > 0 ? tail_ : threshold_) * reference;
    if (stretch_ > 0) {
      // A stretch goes on through dips shorter than the guard (a click
      // rings; a signal's power swings with its waveform).
      if (above) {
        stretch_ += quiet_ + 1;
        quiet_ = 0;
      } else if (++quiet_ > guard_) {
        end_stretch();
      }
      if (stretch_ > longest_) {
        // Too long for an impulse: a stronger signal. The level it has come
        // to (its latest frames, not the whole stretch, which may have begun
        // with a click out of silence) is the new average.
        const std::int32_t recent = std::max(guard_ + 1, longest_ / 4);
        double sum = 0.0;
        for (std::int32_t back = 0; back < recent; ++back) {
          const std::int32_t k = (newest_ - back + kRing) % kRing;
          sum += static_cast<double>(frames_[2 * k]) * frames_[2 * k] +
                 static_cast<double>(frames_[2 * k + 1]) * frames_[2 * k + 1];
        }
        average_ = median_ = sum / recent;
        blank_risen_over(average_);
        stretch_ = 0;
        quiet_ = 0;
      }
    } else if (above) {
      stretch_ = 1;
    } else {
      average_ += (power > average_ ? rise_ : fall_) * (power - average_);
      if (warming_ > 0) {
        --warming_;
        average_ = std::min(average_, power);
      }
    }

    const std::int32_t out = (newest_ - delay_ + kRing) % kRing;
    if (blank_[out] != 0) {
      if (filling_ == 0) filling_ = fill_gap(out);
      --filling_;
      ++blanked_;
    }
    write_le16(frame, frames_[2 * out]);
    write_le16(frame + 2, frames_[2 * out + 1]);
  }
}

}  // namespace zerbin
