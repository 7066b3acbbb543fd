#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace zerbin {

// Rounds to the nearest whole number, a half going to the even neighbour
// (0.5 -> 0, 1.5 -> 2, 2.5 -> 2). This is the one rounding rule of the
// receiver: filter outputs, slider positions, pixel coordinates.
// nearbyint follows the current rounding mode, which we never change from
// round-to-nearest-even.
inline double round_half_even(double x) { return std::nearbyint(x); }

// The same result as round_half_even, to the bit (signed zeros, NaN and
// infinities included), without a call into the C library, for the signal
// path's inner loops on plain x86-64, which has no rounding instruction:
// adding and then subtracting 2^52 rounds any smaller magnitude to a whole
// number, halves to even.
inline double round_half_even_inline(double x) {
  constexpr double kTwoTo52 = 4503599627370496.0;
  const double magnitude = std::fabs(x);
  if (!(magnitude < kTwoTo52)) return x;  // already whole, or not a number
  return std::copysign((magnitude + kTwoTo52) - kTwoTo52, x);
}

// Rounds half to even into the 32-bit range: values beyond it (infinity
// too) give its nearest end and NaN gives 0, so that no conversion is ever
// undefined. Only absurd settings (a gain of 1e300) reach the clamp.
inline std::int32_t round_to_int(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::nearbyint(x);
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

}  // namespace zerbin
