#pragma once

// Qt scales a window for a screen's dpi by a device pixel ratio. With a
// fractional ratio (1.25 on a 120 dpi screen) a widget's edges fall between
// device pixels, and a picture that must land on exact pixel rows cannot be
// placed. The receiver's window scales its own geometry to the screen's dpi
// (ui/design_scale.h), so Qt's share is kept to a whole ratio: the rest of
// the scale reaches the window once, through the logical dpi.

#include <QGuiApplication>

namespace zerbin {

// Call before the application object is created.
inline void use_whole_device_pixel_ratios() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}

}  // namespace zerbin
