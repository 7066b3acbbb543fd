#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <string_view>

#include "platform/errors/app_error.h"
#include "platform/errors/utf8_text.h"
#include "platform/numtext/decimal_digits.h"
#include "platform/numtext/numtext.h"

namespace zerbin {

namespace {

// Plain notation covers the numbers a person writes; beyond 15 integer
// digits or below 0.00001 the exponent form keeps the text short, and
// StrToFloat reads that form back as well.
constexpr int kSignificant = 15;
constexpr int kLargestPlainExponent = kSignificant - 1;
constexpr int kSmallestPlainExponent = -5;

[[noreturn]] void throw_not_a_float(const std::string& text) {
  throw AppError(quoted_excerpt(text) + " ist kein gültiger Gleitkommawert");
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return pos;
}

// The conversion itself uses the "C" locale, whatever the process's locale
// is: the text handed to it has been checked and rewritten with ".".
double c_locale_strtod(const std::string& text, bool& overflow) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  errno = 0;
  const double value = strtod_l(text.c_str(), nullptr, c_locale);
  overflow = errno == ERANGE && std::isinf(value);
  return value;
}

// The digits as a number (their magnitude; the sign is apart).
double magnitude_of(const DecimalDigits& number, bool& overflow) {
  const std::string text =
      "0." + number.digits + "e" + std::to_string(number.exponent + 1);
  return c_locale_strtod(text, overflow);
}

// Whether the digits, as a number, are finite: rounding to 15 digits can
// carry a value near the largest double past it (1.7976931348623157E308
// becomes 1.79769313486232E308, which no longer reads as a number).
bool reads_back_finite(const DecimalDigits& number) {
  if (number.digits.empty()) return true;
  bool overflow = false;
  magnitude_of(number, overflow);
  return !overflow;
}

bool reads_back_as(const DecimalDigits& number, double value) {
  bool overflow = false;
  return magnitude_of(number, overflow) == std::fabs(value);
}

// The value's digits at 15 significant digits or, where 15 would not read
// back as a number, the fewest (16 or 17) that read back as this very
// value: its text then stays the same from one save to the next.
DecimalDigits digits_that_read_back(double value) {
  const DecimalDigits fifteen = decimal_digits(value, kSignificant);
  if (reads_back_finite(fifteen)) return fifteen;
  const DecimalDigits sixteen = decimal_digits(value, kSignificant + 1);
  if (reads_back_as(sixteen, value)) return sixteen;
  return decimal_digits(value, 17);
}

}  // namespace

std::string FloatToStr(double value, const std::string& separator) {
  if (!std::isfinite(value)) return non_finite_text(value);
  const DecimalDigits number = digits_that_read_back(value);
  if (!number.digits.empty() && (number.exponent > kLargestPlainExponent ||
                                 number.exponent < kSmallestPlainExponent)) {
    return exponent_notation(number, separator);
  }
  return plain_notation(number, separator, 0);
}

std::string plain_decimal_text(double value, const std::string& separator) {
  if (!std::isfinite(value)) return non_finite_text(value);
  return plain_notation(decimal_digits(value, kSignificant), separator, 0);
}

// Blanks before and after the number are ignored; a sign, digits with at
// most one separator (at least one digit in all) and an exponent
// ("E" or "e", a sign, digits) are read. Anything else, the other common
// separator included, makes the text no number.
double StrToFloat(const std::string& text, const std::string& separator) {
  std::string_view rest(text);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);

  std::string c_text;
  std::size_t pos = 0;
  if (pos < rest.size() && (rest[pos] == '+' || rest[pos] == '-')) {
    c_text += rest[pos++];
  }
  const std::size_t integer_end = skip_digits(rest, pos);
  std::size_t digit_count = integer_end - pos;
  c_text.append(rest.substr(pos, integer_end - pos));
  pos = integer_end;
  if (!separator.empty() && rest.substr(pos).starts_with(separator)) {
    pos += separator.size();
    const std::size_t fraction_end = skip_digits(rest, pos);
    digit_count += fraction_end - pos;
    c_text += '.';
    c_text.append(rest.substr(pos, fraction_end - pos));
    pos = fraction_end;
  }
  if (digit_count == 0) throw_not_a_float(text);
  if (pos < rest.size() && (rest[pos] == 'E' || rest[pos] == 'e')) {
    c_text += 'e';
    ++pos;
    if (pos < rest.size() && (rest[pos] == '+' || rest[pos] == '-')) {
      c_text += rest[pos++];
    }
    const std::size_t exponent_end = skip_digits(rest, pos);
    if (exponent_end == pos) throw_not_a_float(text);
    c_text.append(rest.substr(pos, exponent_end - pos));
    pos = exponent_end;
  }
  if (pos != rest.size()) throw_not_a_float(text);

  bool overflow = false;
  const double value = c_locale_strtod(c_text, overflow);
  if (overflow) throw_not_a_float(text);
  return value;
}

}  // namespace zerbin
