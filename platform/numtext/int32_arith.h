#pragma once

// 32-bit integer arithmetic of the receiver: sums, differences and
// products wrap modulo 2^32 as the hardware does (no undefined overflow,
// whatever values the settings file holds). Conversions from double
// saturate: round_to_int in round_half_even.h.

#include <cstdint>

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

// An output sample: clamped into -32768..32767 so that an overload clips
// rather than wrapping round into loud crackle.
inline std::int16_t saturate_int16(std::int32_t y) {
  if (y > 32767) return 32767;
  if (y < -32768) return -32768;
  return static_cast<std::int16_t>(y);
}

}  // namespace zerbin
