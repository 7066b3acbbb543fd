/*
 * Sums the squares of the passband samples over each window, then turns them into a level in dBFS
 * and a peak that holds and then falls. process feeds finish_window, whose results level_dbfs and
 * peak_dbfs read back. s_units_text formats a level in dBm as S-units.
 */
#include "dsp/signal_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/audio_level.h"

namespace zerbin {

namespace {
constexpr double kWindowSeconds = 0.125;
constexpr double kHoldSeconds = 1.5;
constexpr double kFallDbPerSecond = 10.0;
constexpr double kS9Dbm = -73.0;
constexpr double kDbPerSUnit = 6.0;
}  // namespace

SignalMeter::SignalMeter(double rate) {
  // At 8000 Hz this gives a window of 1000 samples, a hold of 12000 samples and a fall of 1.25 dB
  // per window.
  window_ = static_cast<std::int32_t>(rate * kWindowSeconds);
  hold_samples_ = static_cast<std::int32_t>(rate * kHoldSeconds);
  fall_per_window_ = kFallDbPerSecond * kWindowSeconds;
  reset();
}

void SignalMeter::reset() {
  sum_squares_ = 0;
  in_window_ = 0;
  level_ = kMeterFloorDbfs;
  peak_ = kMeterFloorDbfs;
  held_for_ = 0;
}

void SignalMeter::process(const std::int16_t* samples, std::int32_t count) {
  for (std::int32_t j = 0; j < count; ++j) {
    const double x = samples[j];
    sum_squares_ += x * x;
    if (++in_window_ == window_) finish_window();
  }
}

void SignalMeter::finish_window() {
  const double mean_square = sum_squares_ / in_window_;
  level_ = mean_square > 0 ? std::max(kMeterFloorDbfs, mean_square_to_dbfs(mean_square))
                           : kMeterFloorDbfs;
  sum_squares_ = 0;
  in_window_ = 0;

  // A level at or above the peak restarts the hold. Once the hold has passed, the peak falls each
  // window, but never below the current level.
  held_for_ += window_;
  if (level_ >= peak_) {
    peak_ = level_;
    held_for_ = 0;
  } else if (held_for_ > hold_samples_) {
    peak_ = std::max(level_, peak_ - fall_per_window_);
  }
}

std::string s_units_text(double dbm) {
  const double above_s9 = dbm - kS9Dbm;
  char text[24];
  // From 1 dB over S9 the text counts whole dB: -60 dBm gives S9+13. Below that, -85 dBm gives 9 -
  // 12/6 = 7, read as S7.
  if (above_s9 >= 1.0) {
    std::snprintf(text, sizeof text, "S9+%ld", std::lround(std::min(above_s9, 999.0)));
  } else {
    const double units = std::clamp(9.0 + above_s9 / kDbPerSUnit, 0.0, 9.0);
    std::snprintf(text, sizeof text, "S%d", static_cast<int>(std::floor(units + 0.5)));
  }
  return text;
}

}  // namespace zerbin
