#pragma once

// A horizontal slider with the change event the receiver's handlers rely
// on. OnChange runs
//  - for every position the user moves it to: each step of a drag, each
//    arrow key or page step, each wheel step;
//  - for every arrow, page, Home or End key press, also at either end of
//    the range where the position cannot move;
//  - once more when the user's move ends (mouse button or key released),
//    even when the position did not change;
//  - when Position, Min or Max is set from code, only if that changed the
//    position, and before the setter returns.

#include <QSlider>
#include <functional>

#include "platform/toolkit/track_bar_control.h"

namespace zerbin {

class TrackBar : public QSlider, public TrackBarControl {
 public:
  explicit TrackBar(QWidget* parent = nullptr);

  std::function<void()> OnChange;

  int Min() const override { return minimum(); }
  int Max() const override { return maximum(); }
  int Position() const override { return value(); }
  // A new Min above Max moves Max up to it (and a new Max below Min moves
  // Min down); the position is clamped into the new range.
  void SetMin(int value) override;
  void SetMax(int value) override;
  void SetPosition(int value) override;

  // Positions between two ticks (drawn below the channel).
  void SetFrequency(int positions) { setTickInterval(positions); }
  int Frequency() const { return tickInterval(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void raise_change();
  // Runs a setter from code: its valueChanged reports are not the user's.
  template <typename Set>
  void set_from_code(Set set);

  bool setting_from_code_ = false;
  bool mouse_move_active_ = false;
};

}  // namespace zerbin
