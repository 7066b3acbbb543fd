#pragma once

// atan2(y, x) within 2e-8 rad, several times faster than the library's:
// the FM discriminator needs one per sample at the intermediate rate, and
// an error of 2e-8 rad is 160 dB below a deviation of one radian per
// sample. The angle is brought into 0..pi/8 (by swapping the legs, then by
// atan(t) = pi/4 + atan((t - 1) / (t + 1))), where the series of atan to
// the 17th power converges that far. The choices are selections, not
// jumps: a noisy signal's angles would mislead the processor's branch
// prediction every other sample. atan2(0, 0) is 0.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace zerbin {

inline double fast_atan2(double y, double x) {
  constexpr double kTanPiOver8 = 0.41421356237309503;
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool swapped = ay > ax;
  const double big = swapped ? ay : ax;
  const double small = swapped ? ax : ay;
  // t = small / big, or (t - 1) / (t + 1) when it exceeds tan(pi/8): one
  // division either way.
  const bool folded = small > kTanPiOver8 * big;
  const double num = folded ? small - big : small;
  const double den = folded ? small + big : (big == 0.0 ? 1.0 : big);
  const double t = num / den;
  const double t2 = t * t;
  double a = t * (1.0 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 * (1.0 / 9 - t2 * (1.0 / 11 -
                                      t2 * (1.0 / 13 - t2 * (1.0 / 15 - t2 / 17))))))));
  a += folded ? std::numbers::pi / 4.0 : 0.0;
  a = swapped ? std::numbers::pi / 2.0 - a : a;
  a = x < 0.0 ? std::numbers::pi - a : a;
  return std::copysign(a, y);
}


// fast_atan2 on two pairs at once (one SSE2 register each), each lane by the same operations in the
// same order as fast_atan2 (the same bits): the FM discriminator's
// samples are independent, and a choice per lane is a mask, not a jump.
typedef double Atan2Lanes __attribute__((vector_size(2 * sizeof(double))));

inline Atan2Lanes fast_atan2_lanes(Atan2Lanes y, Atan2Lanes x) {
  typedef long long Mask __attribute__((vector_size(2 * sizeof(long long))));
  constexpr double kTanPiOver8 = 0.41421356237309503;
  const Mask sign_bit = {INT64_MIN, INT64_MIN};
  const Atan2Lanes zero = {0.0, 0.0};
  const Atan2Lanes one = {1.0, 1.0};
  const Atan2Lanes ax = (Atan2Lanes)((Mask)x & ~sign_bit);
  const Atan2Lanes ay = (Atan2Lanes)((Mask)y & ~sign_bit);
  const Mask swapped = ay > ax;
  const Atan2Lanes big = swapped ? ay : ax;
  const Atan2Lanes small = swapped ? ax : ay;
  const Mask folded = small > kTanPiOver8 * big;
  const Atan2Lanes num = folded ? small - big : small;
  const Atan2Lanes den = folded ? small + big : (big == zero ? one : big);
  const Atan2Lanes t = num / den;
  const Atan2Lanes t2 = t * t;
  Atan2Lanes a = t * (1.0 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 * (1.0 / 9 - t2 * (1.0 / 11 -
                                      t2 * (1.0 / 13 - t2 * (1.0 / 15 - t2 / 17))))))));
  a += folded ? std::numbers::pi / 4.0 + zero : zero;
  a = swapped ? std::numbers::pi / 2.0 - a : a;
  a = x < zero ? std::numbers::pi - a : a;
  return (Atan2Lanes)(((Mask)a & ~sign_bit) | ((Mask)y & sign_bit));
}

}  // namespace zerbin
