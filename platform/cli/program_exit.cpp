/*
 * Writes the --version text and the run-time error lines shared by the zerbin programs.
 */
#include "platform/cli/program_exit.h"

#include <cstdio>

#include "platform/errors/app_error.h"

namespace zerbin::cli {

std::string version_text(const std::string& program) {
  // ZERBIN_VERSION must expand to a string literal, since it is joined to the neighbouring
  // literals at compile time.
  return program + " " ZERBIN_VERSION "\n"
         "Copyright (C) 2026 the zerbin developers.\n"
         "Licence GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

int fail(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), error_display_text(message).c_str());
  return kExitFailure;
}

}  // namespace zerbin::cli
