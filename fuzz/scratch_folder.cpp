/*
 * Makes a private temporary folder (under /dev/shm when it is writable, else under TMPDIR or /tmp)
 * and switches into it, so that the relative names given to write_file land inside it. The path
 * lives in a function-local static so the exit handler can remove the folder. enter_scratch_folder
 * must run before write_file.
 */
#include "fuzz/scratch_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zerbin::fuzz {

namespace {

std::string& scratch_path() {
  static std::string path;
  return path;
}

void remove_scratch_folder() {
  std::error_code ignored;
  if (!scratch_path().empty()) std::filesystem::remove_all(scratch_path(), ignored);
}

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

void enter_scratch_folder() {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/zerbin-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data())) fail("zerbin fuzz: mkdtemp");
  scratch_path() = pattern;
  std::atexit(remove_scratch_folder);
  if (chdir(pattern.c_str()) != 0) fail("zerbin fuzz: chdir");
}

void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("zerbin fuzz: open");
  std::size_t done = 0;
  // write may take fewer bytes than asked, so this loops until all are written; a zero return
  // counts as failure, so the loop cannot spin.
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) fail("zerbin fuzz: write");
    done += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) fail("zerbin fuzz: close");
}

}  // namespace zerbin::fuzz
