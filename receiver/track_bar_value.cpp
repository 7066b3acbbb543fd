/*
 * Keeps min_ <= max_ and min_ <= position_ <= max_; every setter goes through place(), which
 * clamps the position and calls on_change only when it moved.
 */
#include "receiver/track_bar_value.h"

#include <algorithm>

namespace zerbin {

TrackBarValue::TrackBarValue(int min, int max, int position)
    : min_(min), max_(std::max(min, max)), position_(std::clamp(position, min_, max_)) {}

void TrackBarValue::SetMin(int value) {
  min_ = value;
  // With min 0, max 10 and position 5, SetMin(20) raises max to 20, moves the position to 20 and
  // calls on_change.
  max_ = std::max(max_, value);
  place(position_);
}

void TrackBarValue::SetMax(int value) {
  max_ = value;
  min_ = std::min(min_, value);
  place(position_);
}

void TrackBarValue::SetPosition(int value) { place(value); }

void TrackBarValue::place(int wanted) {
  const int clamped = std::clamp(wanted, min_, max_);
  if (clamped == position_) return;
  position_ = clamped;
  if (on_change) on_change();
}

}  // namespace zerbin
