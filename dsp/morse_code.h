#pragma once

// International Morse code as the skimmer reads it: a character's elements
// packed into one number (a leading 1, then one bit per element, 0 for a
// dit and 1 for a dah), looked up in a fixed table. Letters, digits,
// / ? = . , and the prosigns <AR> <SK> <KN> <BK> <AS>; "=" is BT.

#include <cstdint>

namespace zerbin {

inline constexpr int kMorseMaxElements = 7;

// The code with no elements yet.
inline constexpr std::uint32_t kMorseEmpty = 1;

// The code with one more element.
constexpr std::uint32_t morse_append(std::uint32_t code, bool dah) {
  return (code << 1) | (dah ? 1u : 0u);
}

// The text of the code ("A", "<AR>"), or nullptr when no character has it.
const char* morse_text(std::uint32_t code);

}  // namespace zerbin
