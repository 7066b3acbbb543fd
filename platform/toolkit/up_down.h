#pragma once

// A pair of arrow buttons side by side that steps a position by 1: the left
// arrow down, the right arrow up. OnClick runs once per step, after the
// position changed; holding an arrow repeats the step at a steady rate. At
// either end of the range an arrow does nothing, and setting the position
// from code runs nothing. The buttons take no keyboard focus.

#include <QWidget>
#include <functional>

class QToolButton;

namespace zerbin {

class UpDown : public QWidget {
 public:
  explicit UpDown(QWidget* parent = nullptr);

  std::function<void()> OnClick;

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // Range changes clamp the position into the new range, silently. A new
  // Min above Max moves Max up to it (and a new Max below Min moves Min).
  void SetMin(int value);
  void SetMax(int value);
  void SetRange(int min, int max);
  void SetPosition(int value);

  QToolButton* down_button() const { return down_; }
  QToolButton* up_button() const { return up_; }

 private:
  void step(int delta);

  int min_ = -2400;
  int max_ = 2400;
  int position_ = 0;
  QToolButton* down_;
  QToolButton* up_;
};

}  // namespace zerbin
