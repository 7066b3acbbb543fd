#include "platform/strings/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zerbin {

namespace {

std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbolic link stays a link: we replace the file it points to.
std::string resolved_target(const std::string& file_name) {
  struct stat link_info {};
  if (lstat(file_name.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(file_name.c_str(), resolved) != nullptr) return resolved;
  }
  return file_name;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Makes the rename itself durable; a folder that cannot be synced (some
// file systems refuse) does not undo a write that has already succeeded.
void sync_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

AtomicWriteResult write_file_atomically(const std::string& file_name,
                                        std::string_view bytes) {
  const std::string target = resolved_target(file_name);

  // The new file takes the old one's permissions; a file the user has made
  // read-only is not replaced behind their back, just as opening it for
  // writing would have failed.
  mode_t mode = 0666 & ~current_umask();
  struct stat old_info {};
  if (stat(target.c_str(), &old_info) == 0) {
    if (!S_ISREG(old_info.st_mode) || access(target.c_str(), W_OK) != 0) {
      return AtomicWriteResult::cannot_create;
    }
    mode = old_info.st_mode & 07777;
  }

  const std::string folder = folder_of(target);
  std::string temp_name = folder + "/." + base_name_of(target) + ".XXXXXX";
  const int fd = mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return AtomicWriteResult::cannot_create;

  if (fchmod(fd, mode) != 0) {
    close(fd);
    unlink(temp_name.c_str());
    return AtomicWriteResult::cannot_create;
  }
  const bool written = write_all(fd, bytes) && fsync(fd) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    unlink(temp_name.c_str());
    return AtomicWriteResult::write_failed;
  }
  if (rename(temp_name.c_str(), target.c_str()) != 0) {
    unlink(temp_name.c_str());
    return AtomicWriteResult::cannot_create;
  }
  sync_folder(folder);
  return AtomicWriteResult::ok;
}

}  // namespace zerbin
