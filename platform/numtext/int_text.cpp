#include <cstdint>
#include <string>

#include "platform/errors/app_error.h"
#include "platform/errors/utf8_text.h"
#include "platform/numtext/numtext.h"

namespace zerbin {

std::string IntToStr(std::int32_t value) { return std::to_string(value); }

// Decimal only: a settings value is written by this program or by a person
// with an editor, and neither writes hexadecimal.
std::int32_t StrToInt(const std::string& text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  // Accumulate the magnitude in 64 bits and stop as soon as it cannot fit,
  // so a long string of digits cannot overflow the accumulator.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  const std::size_t first_digit = pos;
  bool fits = true;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    magnitude = magnitude * 10 + (text[pos] - '0');
    if (magnitude > limit) {
      fits = false;
      magnitude = limit;
    }
    ++pos;
  }
  if (pos == first_digit || pos != text.size() || !fits) {
    throw AppError(quoted_excerpt(text) + " ist kein gültiger Integerwert");
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace zerbin
