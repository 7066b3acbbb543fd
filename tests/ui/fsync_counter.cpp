/*
 * Wraps fsync to count each call, then passes the call on to the next fsync the dynamic linker
 * finds.
 */
#include "tests/ui/fsync_counter.h"

#include <dlfcn.h>

namespace {
int calls = 0;
}  // namespace

extern "C" int fsync(int fd) {
  ++calls;
  using Fsync = int (*)(int);
  // Looked up once; RTLD_NEXT skips this definition, so the call cannot recurse into itself.
  static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace zerbin::test {

int fsync_calls() { return calls; }

}  // namespace zerbin::test
