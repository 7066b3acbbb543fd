#include "receiver/playback_fifo.h"

#include <algorithm>
#include <cmath>

namespace zerbin {

namespace {
constexpr double kRate = 8000.0;
// A correction brings back a third of the distance to the set point per
// window, on top of the drift.
constexpr double kWindowsToSetPoint = 3.0;
}  // namespace

PlaybackFifo::PlaybackFifo(std::int32_t target) { set_target(target); }

void PlaybackFifo::reset() {
  target_ = first_target_;
  head_ = 0;
  level_ = 0;
  primed_ = false;
  restart_measuring();
  dropped_ = repeated_ = ran_dry_ = overflowed_ = 0;
}

void PlaybackFifo::set_target(std::int32_t samples) {
  first_target_ = std::clamp<std::int32_t>(samples, 0, kMaxTarget);
  reset();
}

void PlaybackFifo::restart_measuring() {
  sum_level_ = sum_uncorrected_ = 0;
  window_seconds_ = 0;
  window_blocks_ = -1;
  history_count_ = 0;
  measured_seconds_ = 0;
  first_window_done_ = false;
  have_set_point_ = false;
  set_point_ = 0;
  correcting_ = false;
  correction_rate_ = 0;
  correction_due_ = 0;
}

// The least-squares slope of the uncorrected mean levels against time.
double PlaybackFifo::measured_drift() const {
  if (history_count_ < 2) return 0;
  double t_mean = 0, y_mean = 0;
  for (int k = 0; k < history_count_; ++k) {
    t_mean += history_end_[k];
    y_mean += history_[k];
  }
  t_mean /= history_count_;
  y_mean /= history_count_;
  double tt = 0, ty = 0;
  for (int k = 0; k < history_count_; ++k) {
    tt += (history_end_[k] - t_mean) * (history_end_[k] - t_mean);
    ty += (history_end_[k] - t_mean) * (history_[k] - y_mean);
  }
  return tt > 0 ? ty / tt : 0;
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

void PlaybackFifo::add_time(clock::time_point now) {
  if (window_blocks_ < 0) return;
  const double dt = std::max(0.0, std::chrono::duration<double>(now - last_event_).count());
  last_event_ = std::max(last_event_, now);
  // What the level would be had nothing been left out or repeated.
  const double uncorrected =
      static_cast<double>(level_) + static_cast<double>(dropped_ - repeated_);
  sum_level_ += static_cast<double>(level_) * dt;
  sum_uncorrected_ += uncorrected * dt;
  window_seconds_ += dt;
}

void PlaybackFifo::push(const std::int16_t* samples, std::int32_t count,
                        clock::time_point now) {
  if (!primed_) {
    for (std::int32_t j = 0; j < target_; ++j) put(0);
    primed_ = true;
    window_blocks_ = 0;
    last_event_ = now;
  } else {
    add_time(now);
    // A window ends just before a block, so it holds whole periods of the
    // saw-tooth.
    if (window_blocks_ >= 0 && ++window_blocks_ == kWindowBlocks) {
      if (window_seconds_ > 0) {
        plan_corrections(sum_level_ / window_seconds_, sum_uncorrected_ / window_seconds_,
                         window_seconds_);
      }
      sum_level_ = sum_uncorrected_ = 0;
      window_seconds_ = 0;
      window_blocks_ = 0;
    }
  }
  for (std::int32_t j = 0; j < count; ++j) put(samples[j]);
}

void PlaybackFifo::plan_corrections(double mean_level, double mean_uncorrected,
                                    double seconds) {
  // The first window after a start holds the devices settling: not counted.
  if (!first_window_done_) {
    first_window_done_ = true;
    return;
  }
  if (history_count_ == kDriftWindows) {
    std::copy(history_.begin() + 1, history_.end(), history_.begin());
    std::copy(history_end_.begin() + 1, history_end_.end(), history_end_.begin());
    --history_count_;
  }
  measured_seconds_ += seconds;
  history_[history_count_] = mean_uncorrected;
  history_end_[history_count_] = measured_seconds_;
  ++history_count_;
  if (!have_set_point_) {
    set_point_ = mean_level;
    have_set_point_ = true;
    return;
  }
  const double error = mean_level - set_point_;  // positive: too full
  if (!correcting_ && std::abs(error) > kOuterBand) correcting_ = true;
  if (correcting_ && std::abs(error) < kInnerBand) correcting_ = false;
  if (!correcting_) {
    correction_rate_ = 0;
    correction_due_ = 0;
    return;
  }
  // Samples to leave out per second (negative: to repeat): what the drift
  // adds, and a share of the distance; never against the distance.
  double rate = measured_drift() + error / (kWindowsToSetPoint * seconds);
  if (rate * error < 0) rate = 0;
  correction_rate_ = rate;
}

void PlaybackFifo::pull(std::int16_t* out, std::int32_t count, clock::time_point now) {
  std::int32_t j = 0;
  if (primed_) add_time(now);
  if (primed_ && count > 1 && level_ > count && correction_rate_ != 0) {
    correction_due_ += std::abs(correction_rate_) * count / kRate;
    if (correction_due_ >= 1.0) {  // at most one a buffer
      correction_due_ = std::min(correction_due_ - 1.0, 1.0);
      if (correction_rate_ > 0) {
        take();  // one sample left out
        ++dropped_;
      } else {
        out[j++] = ring_[head_];  // the next sample twice
        ++repeated_;
      }
    }
  }
  for (; j < count && level_ > 0; ++j) out[j] = take();
  if (j < count) {
    if (primed_) {
      ++ran_dry_;
      target_ = std::min(target_ + kTargetStep, std::max(kMaxTarget, first_target_));
      restart_measuring();
    }
    primed_ = false;
    for (; j < count; ++j) out[j] = 0;
  }
}

}  // namespace zerbin
