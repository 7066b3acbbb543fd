#pragma once

// The window's geometry is designed for a screen of 120 pixels per inch;
// on other screens every position, size and font height is scaled by the
// screen's pixels per inch / 120.

#include <QRect>
#include <cmath>

namespace zerbin {

class DesignScale {
 public:
  explicit DesignScale(double screen_dpi) : factor_(screen_dpi / 120.0) {}

  int px(int design_pixels) const {
    return static_cast<int>(std::lround(design_pixels * factor_));
  }
  QRect rect(int left, int top, int width, int height) const {
    return QRect(px(left), px(top), px(width), px(height));
  }
  double factor() const { return factor_; }

 private:
  double factor_;
};

}  // namespace zerbin
