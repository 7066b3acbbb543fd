/*
 * Checks, repairs and inspects UTF-8 bytes for error messages. valid_sequence_length is the one
 * validity test that utf8_or_latin1, last_code_point and quoted_excerpt build on, and decode
 * expects a sequence it accepted.
 */
#include "platform/errors/utf8_text.h"

#include <cstddef>

namespace zerbin {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t valid_sequence_length(std::string_view text, std::size_t pos) {
  // pos must lie inside text, since the lead byte is read unchecked.
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  unsigned char min_b1 = 0x80;
  unsigned char max_b1 = 0xBF;
  // 0xC0 and 0xC1 could only start overlong forms, so they fall to the else branch along with 0xF5
  // and up and stray continuation bytes.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) min_b1 = 0xA0;  // overlong
    if (b0 == 0xED) max_b1 = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) min_b1 = 0x90;  // overlong
    if (b0 == 0xF4) max_b1 = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // The length is checked before any further byte is read, so a sequence cut off at the end gives
  // 0.
  if (pos + length > text.size()) return 0;
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  if (b1 < min_b1 || b1 > max_b1) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!is_continuation(static_cast<unsigned char>(text[pos + k]))) return 0;
  }
  return length;
}

namespace {

char32_t decode(std::string_view sequence) {
  const auto b0 = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return b0;
  // 0x7F >> size keeps the lead byte's payload bits. For example, C3 A9 gives (0x03 << 6) | 0x29 =
  // 0xE9.
  char32_t cp = b0 & (0x7F >> sequence.size());
  for (std::size_t k = 1; k < sequence.size(); ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
  }
  return cp;
}

}  // namespace

std::string utf8_or_latin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t length = valid_sequence_length(bytes, pos);
    if (length > 0) {
      out.append(bytes.substr(pos, length));
      pos += length;
    } else {
      const auto byte = static_cast<unsigned char>(bytes[pos]);
      // A bad byte here is at least 0x80, so its two-byte encoding leads with 0xC2 or 0xC3.
      out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
      ++pos;
    }
  }
  return out;
}

char32_t last_code_point(std::string_view text) {
  if (text.empty()) return 0;
  // A UTF-8 sequence is at most 4 bytes long: look for its lead byte.
  const std::size_t last = text.size() - 1;
  // Only a sequence ending exactly at the last byte counts.
  for (std::size_t back = 0; back < 4 && back <= last; ++back) {
    const std::size_t start = last - back;
    if (valid_sequence_length(text, start) == back + 1) {
      return decode(text.substr(start, back + 1));
    }
  }
  return static_cast<unsigned char>(text[last]);
}

std::string quoted_excerpt(std::string_view bytes) {
  constexpr std::size_t kMaxCharacters = 64;
  // Each character takes at most four bytes; the rest need no converting.
  const bool longer_in_bytes = bytes.size() > 4 * kMaxCharacters;
  std::string text = utf8_or_latin1(bytes.substr(0, 4 * kMaxCharacters));
  std::size_t characters = 0;
  std::size_t end = 0;
  while (end < text.size() && characters < kMaxCharacters) {
    ++end;  // past the lead byte, then its continuation bytes
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    ++characters;
  }
  // The excerpt is marked as cut when bytes beyond the first 256 were never converted, or when
  // more than 64 characters remained.
  const bool cut = longer_in_bytes || end < text.size();
  text.resize(end);
  return "'" + text + (cut ? "\u2026" : "") + "'";
}

}  // namespace zerbin
