#pragma once

// atan2(y, x) within 2e-8 rad, several times faster than the library's:
// the FM discriminator needs one per sample at the intermediate rate, and
// an error of 2e-8 rad is 160 dB below a deviation of one radian per
// sample. The angle is brought into 0..pi/8 (by swapping the legs, then by
// atan(t) = pi/4 + atan((t - 1) / (t + 1))), where the series of atan to
// the 15th power converges that far. atan2(0, 0) is 0.

#include <cmath>
#include <numbers>

namespace zerbin {

inline double fast_atan2(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool swapped = ay > ax;
  const double big = swapped ? ay : ax;
  if (big == 0.0) return 0.0;
  double t = (swapped ? ax : ay) / big;  // 0..1
  double base = 0.0;
  constexpr double kTanPiOver8 = 0.41421356237309503;
  if (t > kTanPiOver8) {
    t = (t - 1.0) / (t + 1.0);
    base = std::numbers::pi / 4.0;
  }
  const double t2 = t * t;
  double a =
      t * (1.0 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 * (1.0 / 9 - t2 * (1.0 / 11 -
                                                   t2 * (1.0 / 13 - t2 * (1.0 / 15 - t2 / 17))))))));
  a += base;
  if (swapped) a = std::numbers::pi / 2.0 - a;
  if (x < 0.0) a = std::numbers::pi - a;
  return y < 0.0 ? -a : a;
}

}  // namespace zerbin
