#pragma once

// 32-bit integer arithmetic of the receiver: sums and products wrap modulo
// 2^32 as the hardware does (no undefined overflow), and conversions from
// double saturate instead of overflowing.

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/numtext/round_half_even.h"

namespace zerbin {

inline std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                   static_cast<std::uint32_t>(b));
}

inline std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) -
                                   static_cast<std::uint32_t>(b));
}

// The low 32 bits of the signed product.
inline std::uint32_t wrapping_mul_low_bits(std::int32_t a, std::int32_t b) {
  return static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b);
}

// Rounds half to even and clamps into the 32-bit range; NaN gives 0. Only
// absurd settings (a gain of 1e12) ever reach the clamp.
inline std::int32_t round_saturate_int32(double x) {
  if (std::isnan(x)) return 0;
  const double r = round_half_even(x);
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// An output sample: clamped into -32768..32767 so that an overload clips
// rather than wrapping round into loud crackle.
inline std::int16_t saturate_int16(std::int32_t y) {
  if (y > 32767) return 32767;
  if (y < -32768) return -32768;
  return static_cast<std::int16_t>(y);
}

}  // namespace zerbin
