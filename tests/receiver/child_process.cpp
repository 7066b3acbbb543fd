/*
 * Starts a program in a forked child whose standard error is a pipe that the parent reads to end
 * of file before it waits for the exit status. In the child, standard output goes to a created
 * file or to a pipe nobody reads. Standard input comes from a file, or, for "|file", from a pipe
 * that a grandchild fills by copying the file, so the program gets a stream it cannot seek.
 */
#include "child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zerbin::test {

ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                  const Stdio& stdio) {
  int pipe_fds[2];
  // Without the pipe nothing is started, and the default result reads as not exited, code -1.
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    if (stdio.out == "|") {
      int out_pipe[2];  // read end left open: nothing is read, nothing breaks
      if (pipe(out_pipe) != 0) _exit(126);
      dup2(out_pipe[1], STDOUT_FILENO);
    } else {
      dup2(open(stdio.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    }
    if (stdio.in.rfind('|', 0) == 0) {
      // A pipe fed by a child of ours: the program cannot seek in it.
      int in_pipe[2];
      if (pipe(in_pipe) != 0) _exit(126);
      if (fork() == 0) {
        close(in_pipe[0]);
        const int file = open(stdio.in.c_str() + 1, O_RDONLY);
        char chunk[4096];
        ssize_t n;
        while ((n = read(file, chunk, sizeof chunk)) > 0) {
          if (write(in_pipe[1], chunk, static_cast<std::size_t>(n)) != n) break;
        }
        _exit(0);
      }
      close(in_pipe[1]);
      dup2(in_pipe[0], STDIN_FILENO);
    } else {
      dup2(open(stdio.in.c_str(), O_RDONLY), STDIN_FILENO);
    }
    close(pipe_fds[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only if execv fails, giving exit code 127; a pipe that cannot be made gives 126.
    _exit(127);
  }
  close(pipe_fds[1]);
  ProcessResult result;
  char chunk[512];
  ssize_t got;
  while ((got = read(pipe_fds[0], chunk, sizeof chunk)) > 0) result.err.append(chunk, got);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace zerbin::test
