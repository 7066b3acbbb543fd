#pragma once

// 16-bit little-endian samples as the sound card delivers and takes them.

#include <cstdint>

namespace zerbin {

inline std::int16_t read_le16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline void write_le16(std::uint8_t* p, std::int16_t value) {
  const auto u = static_cast<std::uint16_t>(value);
  p[0] = static_cast<std::uint8_t>(u & 0xFF);
  p[1] = static_cast<std::uint8_t>(u >> 8);
}

}  // namespace zerbin
