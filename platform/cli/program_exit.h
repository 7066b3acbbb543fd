#pragma once

// How every zerbin program ends and speaks: exit statuses, the one-line
// error format on standard error, and the version text.

#include <string>

namespace zerbin::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a run-time failure: file, settings, device
inline constexpr int kExitUsage = 2;    // the command line itself is wrong

// "PROGRAM VERSION" and the licence, as --version prints it.
std::string version_text(const std::string& program);

// Writes "PROGRAM: message" (with the full stop rule of error_display_text)
// on standard error and returns kExitFailure.
int fail(const std::string& program, const std::string& message);

}  // namespace zerbin::cli
