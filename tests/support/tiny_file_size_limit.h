#pragma once

// While one lives, no file of this process grows past 16 bytes: it stands
// in for a full disk. Writing beyond fails instead of raising SIGXFSZ.

#include <sys/resource.h>

#include <csignal>

namespace zerbin::test {

class TinyFileSizeLimit {
 public:
  TinyFileSizeLimit() {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit tight = previous_;
    tight.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~TinyFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }
  TinyFileSizeLimit(const TinyFileSizeLimit&) = delete;
  TinyFileSizeLimit& operator=(const TinyFileSizeLimit&) = delete;

 private:
  rlimit previous_{};
};

}  // namespace zerbin::test
