#pragma once

// A track bar without a widget: a range and a position that always lies in
// it. Setting Min, Max or Position from code clamps the position and runs
// the change callback, before returning, only when the position changed.

#include <functional>

#include "receiver/window_controls.h"

namespace zerbin {

class TrackBarValue : public TrackBarControl {
 public:
  TrackBarValue(int min, int max, int position);

  int Min() const override { return min_; }
  int Max() const override { return max_; }
  int Position() const override { return position_; }

  // A minimum above the maximum raises the maximum with it, and a maximum
  // below the minimum lowers the minimum: the range never inverts.
  void SetMin(int value) override;
  void SetMax(int value) override;
  void SetPosition(int value) override;

  // Runs after every change of the position made by the setters above.
  std::function<void()> on_change;

 private:
  void place(int wanted);

  int min_;
  int max_;
  int position_;
};

}  // namespace zerbin
