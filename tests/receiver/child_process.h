#pragma once

// Runs one of our programs as the user runs it: a child process with
// arguments, its standard output and error captured.

#include <string>
#include <vector>

namespace zerbin::test {

struct ProcessResult {
  bool exited = false;
  int exit_code = -1;
  std::string out;
  std::string err;
};

ProcessResult run(const std::string& program, const std::vector<std::string>& args);

}  // namespace zerbin::test
