/*
 * Appends a full stop when the last character sorts above '.'; text ending in ')' or '!' is left
 * as it is.
 */
#include "platform/errors/app_error.h"

#include "platform/errors/utf8_text.h"

namespace zerbin {

std::string error_display_text(const std::string& message) {
  if (last_code_point(message) > U'.') return message + ".";
  return message;
}

}  // namespace zerbin
