#pragma once

// Numbers as the user reads and writes them: integer text, decimal number
// text with the locale's decimal separator, the frequency display's text.

#include <cstdint>
#include <string>

namespace zerbin {

// The user's decimal separator (LC_NUMERIC, as Qt's system locale reports
// it), UTF-8; "." when the locale defines none.
std::string decimal_separator();

// Plain decimal, "-" for negative values, no blanks.
std::string IntToStr(std::int32_t value);

// Leading blanks and a sign are accepted; nothing may follow the digits;
// the value must fit 32 bits; the empty text is not a number. Throws
// AppError "'<text>' ist kein gültiger Integerwert".
std::int32_t StrToInt(const std::string& text);

// Shortest decimal form with at most 15 significant digits, trailing zeros
// dropped, no separator for whole values.
std::string FloatToStr(double value, const std::string& separator);

// Reads a decimal number written with the given separator. Throws AppError
// "'<text>' ist kein gültiger Gleitkommawert".
double StrToFloat(const std::string& text, const std::string& separator);

// The frequency display: v (kHz) rounded to at most 7 significant digits,
// three decimals; exponent form from 8 integer digits on.
std::string frequency_text(double khz, const std::string& separator);

// Shortest plain decimal form, no exponent: 0.5, -20, 0.
std::string plain_decimal_text(double value, const std::string& separator);

}  // namespace zerbin
