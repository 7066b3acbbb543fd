#pragma once

// Runs one of our programs as the user runs it: a child process with
// arguments, its standard error captured, its standard input and output
// where the test wants them.

#include <string>
#include <vector>

namespace zerbin::test {

struct ProcessResult {
  bool exited = false;
  int exit_code = -1;
  std::string err;
};

// Where a program's standard input comes from and its output goes.
struct Stdio {
  std::string in = "/dev/null";   // a file, or "|file": the file through a pipe
  std::string out = "/dev/null";  // a file created for it, or "|": a pipe
};

// Runs the program with the arguments; standard error is captured.
ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                  const Stdio& stdio = {});

}  // namespace zerbin::test
