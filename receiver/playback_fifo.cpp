#include "receiver/playback_fifo.h"

#include <algorithm>
#include <cmath>

namespace zerbin {

namespace {
// The level before a block is averaged over about 16 blocks (2 s), so the
// jitter of single events does not count as drift.
constexpr double kLowLevelSmoothing = 1.0 / 16.0;
// Drift is corrected only beyond this distance from the target (samples).
constexpr double kTolerance = 80.0;
}  // namespace

PlaybackFifo::PlaybackFifo(std::int32_t target) : target_(target) { reset(); }

void PlaybackFifo::reset() {
  head_ = 0;
  level_ = 0;
  primed_ = false;
  low_level_ = target_;
  dropped_ = repeated_ = ran_dry_ = overflowed_ = 0;
}

void PlaybackFifo::set_target(std::int32_t samples) {
  target_ = std::clamp<std::int32_t>(samples, 0, kCapacity / 2);
}

void PlaybackFifo::put(std::int16_t sample) {
  if (level_ == kCapacity) {  // the output has stopped taking: keep the newest
    head_ = (head_ + 1) % kCapacity;
    --level_;
    ++overflowed_;
  }
  ring_[(head_ + level_) % kCapacity] = sample;
  ++level_;
}

std::int16_t PlaybackFifo::take() {
  const std::int16_t sample = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --level_;
  return sample;
}

void PlaybackFifo::push(const std::int16_t* samples, std::int32_t count) {
  if (!primed_) {
    for (std::int32_t j = 0; j < target_; ++j) put(0);
    low_level_ = target_;
    primed_ = true;
  } else {
    low_level_ += (level_ - low_level_) * kLowLevelSmoothing;
  }
  for (std::int32_t j = 0; j < count; ++j) put(samples[j]);
}

void PlaybackFifo::pull(std::int16_t* out, std::int32_t count) {
  std::int32_t j = 0;
  if (primed_ && count > 1 && level_ > count) {
    if (low_level_ > target_ + kTolerance) {
      take();  // one sample left out
      ++dropped_;
      low_level_ -= 1.0;
    } else if (low_level_ < target_ - kTolerance) {
      out[j++] = ring_[head_];  // the next sample twice
      ++repeated_;
      low_level_ += 1.0;
    }
  }
  for (; j < count && level_ > 0; ++j) out[j] = take();
  if (j < count) {
    if (primed_) ++ran_dry_;
    primed_ = false;
    for (; j < count; ++j) out[j] = 0;
  }
}

}  // namespace zerbin
