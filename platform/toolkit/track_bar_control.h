#pragma once

// A track bar as the receiver's start-up sees it, without Qt: the slider
// widget implements it, and so do stand-ins where there is no window.

namespace zerbin {

// Setting Min, Max or Position clamps the position into Min..Max and, when
// the position changed, runs the bar's change handler before the call
// returns.
class TrackBarControl {
 public:
  virtual ~TrackBarControl() = default;
  virtual int Min() const = 0;
  virtual int Max() const = 0;
  virtual int Position() const = 0;
  virtual void SetMin(int value) = 0;
  virtual void SetMax(int value) = 0;
  virtual void SetPosition(int value) = 0;
};

}  // namespace zerbin
