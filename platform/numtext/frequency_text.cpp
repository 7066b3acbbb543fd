#include <algorithm>
#include <cmath>
#include <string>

#include "platform/numtext/decimal_digits.h"
#include "platform/numtext/numtext.h"

namespace zerbin {

namespace {

// Seven significant digits and never finer than 1 Hz (three decimals of a
// kHz): 7074,125 but 144301,200 and 1234568,000.
constexpr int kSignificant = 7;
constexpr int kDecimals = 3;
constexpr int kLargestFixedExponent = kSignificant - 1;

}  // namespace

// The rounding works on the value's decimal digits, half away from zero as
// a person rounds, so 144301.25 shows as 144301,300 although the binary
// value is an exact tie that printf would round to even.
std::string frequency_text(double khz, const std::string& separator) {
  if (!std::isfinite(khz)) return non_finite_text(khz);
  DecimalDigits number = decimal_digits(khz, 15);
  const int lowest_power =
      std::max(number.exponent - kSignificant + 1, -kDecimals);
  round_away_from_zero(number, lowest_power);
  // Decided after rounding: 9999999,6 becomes 1E7, not 10000000,000.
  if (number.exponent > kLargestFixedExponent) {
    return exponent_notation(number, separator);
  }
  return plain_notation(number, separator, kDecimals);
}

}  // namespace zerbin
