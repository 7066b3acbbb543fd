#include "platform/strings/atomic_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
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

// The temporary's name: ".<name>." and the six characters mkostemp puts in
// place of the X's.
constexpr const char* kTempSuffix = ".XXXXXX";
constexpr std::size_t kTempRandomLength = 6;

// The copy an in-place rewrite keeps beside the file while it writes:
// ".<name>.copy" (not a temporary's name: those end in six letters or digits).
std::string copy_of(const std::string& target) {
  return folder_of(target) + "/." + base_name_of(target) + ".copy";
}

bool is_temporary_of(const std::string& entry, const std::string& base_name) {
  const std::string prefix = "." + base_name + ".";
  if (entry.size() != prefix.size() + kTempRandomLength) return false;
  if (entry.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t k = prefix.size(); k < entry.size(); ++k) {
    if (!std::isalnum(static_cast<unsigned char>(entry[k]))) return false;
  }
  return true;
}

// Puts the temporary in the target's place. Renaming a file whose data is
// not yet on the disk over an existing file makes ext4 write that data out
// first (several milliseconds on a busy disk); exchanging the two names, as
// atomic as the rename, does not, and the old content then goes with the
// temporary's name. Without the exchange (another file system) a rename.
bool replace_with(const std::string& temp_name, const std::string& target, bool flush_to_disk) {
  if (!flush_to_disk &&
      renameat2(AT_FDCWD, temp_name.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    unlink(temp_name.c_str());
    return true;
  }
  return rename(temp_name.c_str(), target.c_str()) == 0;
}

// The plain writer: writes the bytes over the file (or makes it), then cuts
// it to their length, so the file is never empty part-way.
AtomicWriteResult rewrite_in_place(const std::string& target, std::string_view bytes,
                                   mode_t mode, bool flush_to_disk) {
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return AtomicWriteResult::cannot_create;
  const bool written = write_all(fd, bytes) &&
                       ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
                       (!flush_to_disk || fsync(fd) == 0);
  const bool closed = close(fd) == 0;
  return written && closed ? AtomicWriteResult::ok : AtomicWriteResult::write_failed;
}

// The whole new content in a file beside the target, put there atomically
// (a temporary renamed), so that a copy that exists is always whole.
bool write_copy(const std::string& copy_name, const std::string& temp_pattern,
                std::string_view bytes, bool flush_to_disk) {
  std::string temp_name = temp_pattern;
  const int fd = mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes) && (!flush_to_disk || fsync(fd) == 0);
  const bool closed = close(fd) == 0;
  if (!written || !closed || rename(temp_name.c_str(), copy_name.c_str()) != 0) {
    unlink(temp_name.c_str());
    return false;
  }
  return true;
}

// The in-place rewrite made safe against a crash part-way: the new content
// goes first to the copy beside the file, then over the file; the copy goes
// once the file is written (and on the disk, with flush_to_disk). A crash
// in between leaves the copy, from which the next start restores the file
// (restore_interrupted_save). Where no copy can be made (a folder the user
// cannot write) the file is rewritten in place all the same.
AtomicWriteResult rewrite_in_place_with_copy(const std::string& target, std::string_view bytes,
                                             mode_t mode, bool flush_to_disk) {
  const std::string folder = folder_of(target);
  const std::string copy_name = copy_of(target);
  const std::string temp_pattern = folder + "/." + base_name_of(target) + kTempSuffix;
  if (!write_copy(copy_name, temp_pattern, bytes, flush_to_disk)) {
    return rewrite_in_place(target, bytes, mode, flush_to_disk);
  }
  if (flush_to_disk) sync_folder(folder);
  const AtomicWriteResult result = rewrite_in_place(target, bytes, mode, flush_to_disk);
  // A write that failed part-way keeps the copy: the next start mends it.
  if (result == AtomicWriteResult::ok) unlink(copy_name.c_str());
  return result;
}

bool read_regular_file(const std::string& name, std::string& content) {
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  content.clear();
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      close(fd);
      return false;
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return true;
}

}  // namespace

AtomicWriteResult write_file_atomically(const std::string& file_name,
                                        std::string_view bytes, bool flush_to_disk) {
  const std::string target = resolved_target(file_name);

  // The new file takes the old one's permissions; a file the user has made
  // read-only is not replaced behind their back, just as opening it for
  // writing would have failed.
  mode_t mode = 0666 & ~current_umask();
  bool keep_in_place = false;
  struct stat old_info {};
  if (stat(target.c_str(), &old_info) == 0) {
    if (!S_ISREG(old_info.st_mode) || access(target.c_str(), W_OK) != 0) {
      return AtomicWriteResult::cannot_create;
    }
    mode = old_info.st_mode & 07777;
    // A new file would belong to us and stand alone.
    keep_in_place = old_info.st_nlink > 1 || old_info.st_uid != geteuid() ||
                    old_info.st_gid != getegid();
  }
  if (keep_in_place) return rewrite_in_place_with_copy(target, bytes, mode, flush_to_disk);

  const std::string folder = folder_of(target);
  std::string temp_name = folder + "/." + base_name_of(target) + kTempSuffix;
  const int fd = mkostemp(temp_name.data(), O_CLOEXEC);
  if (fd < 0) return rewrite_in_place(target, bytes, mode, flush_to_disk);

  if (fchmod(fd, mode) != 0) {
    close(fd);
    unlink(temp_name.c_str());
    return rewrite_in_place(target, bytes, mode, flush_to_disk);
  }
  const bool written = write_all(fd, bytes) && (!flush_to_disk || fsync(fd) == 0);
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    unlink(temp_name.c_str());
    return AtomicWriteResult::write_failed;
  }
  if (!replace_with(temp_name, target, flush_to_disk)) {
    unlink(temp_name.c_str());
    return AtomicWriteResult::cannot_create;
  }
  if (flush_to_disk) sync_folder(folder);
  return AtomicWriteResult::ok;
}

std::string restore_interrupted_save(const std::string& file_name) {
  const std::string target = resolved_target(file_name);
  const std::string copy_name = copy_of(target);
  std::string copy;
  if (!read_regular_file(copy_name, copy)) return {};
  std::string current;
  struct stat info {};
  if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};  // not ours to make
  if (read_regular_file(target, current) && current == copy) {
    unlink(copy_name.c_str());  // the save was done; only the copy's removal was not
    return {};
  }
  // The file keeps its owner, group and links: written in place, flushed,
  // and only then the copy goes.
  if (rewrite_in_place(target, copy, info.st_mode & 07777, true) != AtomicWriteResult::ok) {
    return file_name + ": a save was interrupted and the file cannot be restored from " +
           copy_name;
  }
  unlink(copy_name.c_str());
  sync_folder(folder_of(target));
  return file_name + ": a save was interrupted; restored from " + copy_name + " (" +
         std::to_string(copy.size()) + " bytes as saved; the file held " +
         std::to_string(current.size()) + ")";
}

void remove_stale_temporaries(const std::string& file_name) {
  const std::string target = resolved_target(file_name);
  const std::string folder = folder_of(target);
  const std::string base_name = base_name_of(target);
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!is_temporary_of(name, base_name)) continue;
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
  }
  closedir(dir);
}

}  // namespace zerbin
