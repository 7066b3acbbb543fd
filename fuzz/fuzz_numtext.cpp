// The number texts: integer text, decimal text both ways (with "." and ","
// as the separator) and the frequency display. Reading either succeeds or
// throws an AppError; what is written from a number read must read back,
// the integer exactly, the decimal to a number that writes the same text.
// The first eight bytes, taken as a double, also go through the writers.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"

namespace {

using zerbin::AppError;

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_numtext: %s: '%s'\n", what, detail.c_str());
  std::abort();
}

void check_int_text(const std::string& text) {
  std::int32_t value = 0;
  try {
    value = zerbin::StrToInt(text);
  } catch (const AppError&) {
    return;
  }
  const std::string written = zerbin::IntToStr(value);
  std::int32_t again = 0;
  try {
    again = zerbin::StrToInt(written);
  } catch (const AppError&) {
    fault("IntToStr wrote a text StrToInt refuses", written);
  }
  if (again != value) fault("IntToStr does not read back", written);
  zerbin::frequency_text(value, ",");  // the display of LO_QRG
}

// A finite number goes out and comes back: the text written must read
// back to a finite number that writes the same text again.
void check_writers(double value, const std::string& separator) {
  zerbin::frequency_text(value, separator);
  zerbin::plain_decimal_text(value, separator);
  const std::string written = zerbin::FloatToStr(value, separator);
  if (!std::isfinite(value)) return;
  double again = 0.0;
  try {
    again = zerbin::StrToFloat(written, separator);
  } catch (const AppError&) {
    fault("FloatToStr wrote a text StrToFloat refuses", written);
  }
  if (!std::isfinite(again)) fault("FloatToStr wrote a text that reads as non-finite", written);
  const std::string rewritten = zerbin::FloatToStr(again, separator);
  if (rewritten != written) fault("FloatToStr changes on a second round", written + "' -> '" + rewritten);
}

void check_float_text(const std::string& text, const std::string& separator) {
  double value = 0.0;
  try {
    value = zerbin::StrToFloat(text, separator);
  } catch (const AppError&) {
    return;
  }
  if (!std::isfinite(value)) fault("StrToFloat read a non-finite number", text);
  check_writers(value, separator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_int_text(text);
  check_float_text(text, ".");
  check_float_text(text, ",");
  if (size >= sizeof(double)) {
    double raw = 0.0;
    std::memcpy(&raw, data, sizeof raw);
    check_writers(raw, ".");
  }
  return 0;
}
