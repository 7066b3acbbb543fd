#pragma once

// atan2(y, x) within 1e-6 rad, several times faster than the library's:
// the FM discriminator needs one per sample at the intermediate rate and
// the carrier loop one per update. An error of 1e-6 rad is 120 dB below a
// deviation of one radian per sample (and a hundredth of a hertz at
// 24000 Hz). The angle is brought into 0..pi/8 (by swapping the legs, then
// by atan(t) = pi/4 + atan((t - 1) / (t + 1))), where the series of atan
// to the 11th power is that close. The choices are selections, not jumps:
// a noisy signal's angles would mislead the processor's branch prediction
// every other sample. atan2(0, 0) is 0.

#include <cmath>
#include <cstdint>
#include <numbers>

namespace zerbin {

// The series of atan on 0..tan(pi/8), for a double or a vector of them.
template <typename T>
inline T atan_series(T t) {
  const T t2 = t * t;
  return t * (1.0 - t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 * (1.0 / 9 - t2 / 11)))));
}

inline constexpr double kTanPiOver8 = 0.41421356237309503;

inline double fast_atan2(double y, double x) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool swapped = ay > ax;
  const double big = swapped ? ay : ax;
  const double small = swapped ? ax : ay;
  // t = small / big, or (t - 1) / (t + 1) when it exceeds tan(pi/8): one
  // division either way.
  const bool folded = small > kTanPiOver8 * big;
  const double num = folded ? small - big : small;
  const double den = folded ? small + big : (big == 0.0 ? 1.0 : big);
  double a = atan_series(num / den);
  a += folded ? std::numbers::pi / 4.0 : 0.0;
  a = swapped ? std::numbers::pi / 2.0 - a : a;
  a = x < 0.0 ? std::numbers::pi - a : a;
  return std::copysign(a, y);
}

// fast_atan2 on a vector of pairs at once (V: a GCC vector of doubles),
// each lane by the same operations in the same order as fast_atan2 (the
// same bits): the FM discriminator's samples are independent, and a choice
// per lane is a mask, not a jump.
template <typename V>
inline V fast_atan2_lanes(V y, V x) {
  using Mask = decltype(y < x);
  const Mask sign_bit = Mask{} | INT64_MIN;
  const V zero = {};
  const V one = zero + 1.0;
  const V ax = (V)((Mask)x & ~sign_bit);
  const V ay = (V)((Mask)y & ~sign_bit);
  const Mask swapped = ay > ax;
  const V big = swapped ? ay : ax;
  const V small = swapped ? ax : ay;
  const Mask folded = small > kTanPiOver8 * big;
  const V num = folded ? small - big : small;
  const V den = folded ? small + big : (big == zero ? one : big);
  V a = atan_series(num / den);
  a += folded ? std::numbers::pi / 4.0 + zero : zero;
  a = swapped ? std::numbers::pi / 2.0 - a : a;
  a = x < zero ? std::numbers::pi - a : a;
  return (V)(((Mask)a & ~sign_bit) | ((Mask)y & sign_bit));
}

// Two lanes: one SSE2 register.
typedef double Atan2Lanes __attribute__((vector_size(2 * sizeof(double))));

}  // namespace zerbin
