#pragma once

#include <stdexcept>
#include <string>

namespace zerbin {

// An error that reaches the user: its text is shown as it stands (in a
// message box by the window, on standard error by the command-line tools).
class AppError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text as the user sees it: a full stop is appended when the last
// character comes after "." in character code order.
std::string error_display_text(const std::string& message);

}  // namespace zerbin
