#pragma once

// A double as the decimal digits a person would write for it. All number
// texts are built from this form, so they round and look alike.

#include <string>

namespace zerbin {

struct DecimalDigits {
  bool negative = false;
  // Significant digits without trailing zeros, first digit not 0; empty
  // for the value 0.
  std::string digits;
  // Power of ten of the first digit: 7074.5 is "70745" with exponent 3.
  int exponent = 0;
};

// A finite value rounded to `significant` digits (at most 17). At 15
// digits, which a double always carries, a decimal that was typed or
// computed from short decimals (7074 + 0.05) comes back exactly, not as
// the binary neighbour 7074.04999999999972715.
DecimalDigits decimal_digits(double value, int significant);

// Keeps the digits down to the power of ten `lowest_power`, a first dropped
// digit of 5 or more rounding away from zero; a carry past the first digit
// raises the exponent (9.996 to two decimals is 10).
void round_away_from_zero(DecimalDigits& number, int lowest_power);

// Plain notation, no exponent: a "-" for negative values, the integer
// digits ("0" when there are none), then the separator and the decimals
// when there are any, padded with zeros to at least `min_decimals`.
std::string plain_notation(const DecimalDigits& number,
                           const std::string& separator, int min_decimals);

// Exponent notation: 1,234568E7, -1E7, 2,5E-6 (no "+", no leading zeros).
std::string exponent_notation(const DecimalDigits& number,
                              const std::string& separator);

// The text for a value that is not finite: "NAN", "INF" or "-INF".
std::string non_finite_text(double value);

}  // namespace zerbin
