/*
 * Turns a double into significant digits with a power of ten, rounds them to a decimal position
 * and prints them. decimal_digits takes the digits from to_chars in scientific form, and the two
 * notation functions print them with a separator the caller gives.
 */
#include "platform/numtext/decimal_digits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace zerbin {

namespace {

void strip_trailing_zeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

}  // namespace

DecimalDigits decimal_digits(double value, int significant) {
  DecimalDigits number;
  if (value == 0.0) return number;  // -0 is written as 0
  number.negative = std::signbit(value);
  // to_chars, unlike printf, never uses the C library's locale separator.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, std::fabs(value),
                                    std::chars_format::scientific,
                                    significant - 1);
  const std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
  const auto e = written.find('e');
  for (char c : written.substr(0, e)) {
    if (c != '.') number.digits.push_back(c);
  }
  // For example, 7074.5 at 15 digits is written 7.07450000000000e+03: digits 707450000000000 and
  // exponent 3, after which the trailing zeros go.
  number.exponent = std::atoi(std::string(written.substr(e + 1)).c_str());
  strip_trailing_zeros(number.digits);
  return number;
}

void round_away_from_zero(DecimalDigits& number, int lowest_power) {
  // keep is how many digits lie at or above lowest_power. For example, 9.996 (digits 9996,
  // exponent 0) with lowest_power -2 keeps 3; the dropped 6 rounds 999 up, and the carry gives
  // 1000 with exponent 1, stripped to 1: the value 10.
  const int keep = number.exponent - lowest_power + 1;
  if (keep >= static_cast<int>(number.digits.size())) return;
  // Both cases round to zero, which also clears the sign.
  if (keep < 0 || (keep == 0 && number.digits[0] < '5')) {
    number = DecimalDigits{};
    return;
  }
  const bool up = number.digits[static_cast<std::size_t>(keep)] >= '5';
  number.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    std::size_t k = number.digits.size();
    while (k > 0 && number.digits[k - 1] == '9') number.digits[--k] = '0';
    if (k == 0) {
      number.digits.insert(number.digits.begin(), '1');
      ++number.exponent;
    } else {
      ++number.digits[k - 1];
    }
  }
  strip_trailing_zeros(number.digits);
}

std::string plain_notation(const DecimalDigits& number,
                           const std::string& separator, int min_decimals) {
  const int count = static_cast<int>(number.digits.size());
  auto digit_at_power = [&](int power) {
    const int index = number.exponent - power;
    return (index >= 0 && index < count) ? number.digits[static_cast<std::size_t>(index)]
                                         : '0';
  };
  std::string text = number.negative ? "-" : "";
  if (number.digits.empty() || number.exponent < 0) {
    text += '0';
  } else {
    for (int power = number.exponent; power >= 0; --power) {
      text += digit_at_power(power);
    }
  }
  // For example, digits 70745 with exponent 3 have lowest power -1, hence one decimal: 7074,5 with
  // a comma.
  const int lowest_power = number.exponent - count + 1;
  const int decimals = std::max(min_decimals, number.digits.empty() ? 0 : -lowest_power);
  if (decimals > 0) {
    text += separator;
    for (int power = -1; power >= -decimals; --power) text += digit_at_power(power);
  }
  return text;
}

std::string exponent_notation(const DecimalDigits& number,
                              const std::string& separator) {
  // A zero prints as plain "0", with no exponent and no sign.
  if (number.digits.empty()) return "0";
  std::string text = number.negative ? "-" : "";
  text += number.digits[0];
  if (number.digits.size() > 1) {
    text += separator;
    text.append(number.digits, 1);
  }
  return text + "E" + std::to_string(number.exponent);
}

std::string non_finite_text(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace zerbin
