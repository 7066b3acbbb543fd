#include "child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zerbin::test {

namespace {
std::string read_all(int fd) {
  std::string text;
  char chunk[512];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
  return text;
}
}  // namespace

ProcessResult run(const std::string& program, const std::vector<std::string>& args) {
  // Standard error through a pipe; standard output into an unlinked file,
  // read after the child ends, so neither stream can block the other.
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  char out_name[] = "/tmp/zerbin-child-out-XXXXXX";
  const int out_fd = mkstemp(out_name);
  if (out_fd < 0) return {};
  unlink(out_name);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    close(pipe_fds[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  ProcessResult result;
  result.err = read_all(pipe_fds[0]);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  lseek(out_fd, 0, SEEK_SET);
  result.out = read_all(out_fd);
  close(out_fd);
  result.exited = WIFEXITED(status);
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace zerbin::test
