#pragma once

// Labels for the cases of parameterised tests. They become part of the
// test names that CTest lists, so they must be short, printable and the
// same on every run (the raw bytes of a case object hold addresses).

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace zerbin::test {

// The text in single quotes, bytes outside printable ASCII as \xHH.
inline std::string quoted(std::string_view bytes) {
  std::string label = "'";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      label += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      label += hex;
    }
  }
  return label + "'";
}

// The shortest text that reads back as the same double: 7073.95, -0, inf.
inline std::string shortest(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace zerbin::test
