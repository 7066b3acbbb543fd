#pragma once

#include <cmath>
#include <cstdint>

namespace zerbin {

// Rounds to the nearest whole number, a half going to the even neighbour
// (0.5 -> 0, 1.5 -> 2, 2.5 -> 2). This is the one rounding rule of the
// receiver: filter outputs, slider positions, pixel coordinates.
// nearbyint follows the current rounding mode, which we never change from
// round-to-nearest-even.
inline double round_half_even(double x) { return std::nearbyint(x); }

inline std::int32_t round_to_int(double x) {
  return static_cast<std::int32_t>(std::nearbyint(x));
}

}  // namespace zerbin
