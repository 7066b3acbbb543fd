#pragma once

// The tuning slider's steps: one position is 10 Hz from the band's
// centre, so the slider spans +-(sample_rate div 20) positions.

#include <algorithm>

#include "platform/numtext/round_half_even.h"

namespace zerbin {

inline constexpr int kTunebarHzPerStep = 10;

// The slider position (10 Hz steps) nearest to an offset, inside min..max.
inline int tunebar_position_for(double offset_hz, int min, int max) {
  const double steps = round_half_even(offset_hz / kTunebarHzPerStep);
  return static_cast<int>(std::clamp(steps, static_cast<double>(min), static_cast<double>(max)));
}

}  // namespace zerbin
