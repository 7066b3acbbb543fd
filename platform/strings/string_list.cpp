#include "platform/strings/string_list.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>

#include "platform/errors/app_error.h"
#include "platform/errors/utf8_text.h"
#include "platform/strings/atomic_file.h"

namespace zerbin {

namespace {

enum class ReadResult { ok, cannot_open, too_large, not_regular };

// A settings file is a few hundred bytes; reading stops past this size, so
// a file linked to /dev/zero or a runaway value cannot fill the memory.
constexpr std::size_t kMaxFileSize = 1024 * 1024;

// Opening a FIFO for reading waits for a writer, and reading a terminal or
// a socket waits for input: the file is opened without waiting and read
// only when it is a plain file (after following links).
ReadResult read_whole_file(const std::string& file_name, std::string& content,
                           mode_t& kind) {
  const int fd = open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ReadResult::cannot_open;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    close(fd);
    return ReadResult::cannot_open;
  }
  kind = info.st_mode & S_IFMT;
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return ReadResult::not_regular;
  }
  content.clear();
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return ReadResult::cannot_open;  // e.g. a folder: it opens, but does not read
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
    if (content.size() > kMaxFileSize) {
      close(fd);
      content.clear();
      return ReadResult::too_large;
    }
  }
  close(fd);
  return ReadResult::ok;
}

const char* kind_name(mode_t kind) {
  switch (kind) {
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFSOCK: return "a socket";
    default: return "not a file";
  }
}

// A line ends at CR LF, a lone CR or a lone LF; a line break at the very
// end opens no further line; a NUL ends the text.
std::vector<std::string> split_lines(const std::string& content) {
  std::vector<std::string> lines;
  const std::size_t end = std::min(content.find('\0'), content.size());
  std::size_t pos = 0;
  while (pos < end) {
    std::size_t stop = pos;
    while (stop < end && content[stop] != '\r' && content[stop] != '\n') {
      ++stop;
    }
    lines.emplace_back(content, pos, stop - pos);
    pos = stop;
    if (pos < end && content[pos] == '\r') ++pos;
    if (pos < end && content[pos] == '\n') ++pos;
  }
  return lines;
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Letters outside ASCII compare exactly: the file is 8-bit text of no
// known code page, so we cannot know which bytes are letters.
bool names_match(std::string_view line_name, std::string_view key) {
  if (line_name.size() != key.size()) return false;
  for (std::size_t k = 0; k < key.size(); ++k) {
    if (ascii_lower(line_name[k]) != ascii_lower(key[k])) return false;
  }
  return true;
}

// Index of the first line whose name (the text before its first "=") is
// the key, or -1.
std::ptrdiff_t index_of_name(const std::vector<std::string>& lines,
                             const std::string& key) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto equals = lines[k].find('=');
    if (equals != std::string::npos &&
        names_match(std::string_view(lines[k]).substr(0, equals), key)) {
      return static_cast<std::ptrdiff_t>(k);
    }
  }
  return -1;
}

}  // namespace

void TStringList::LoadFromFile(const std::string& file_name) {
  std::string content;
  mode_t kind = 0;
  switch (read_whole_file(file_name, content, kind)) {
    case ReadResult::ok:
      break;
    case ReadResult::cannot_open:
      throw AppError("Datei " + utf8_or_latin1(file_name) +
                     " kann nicht geöffnet werden");
    case ReadResult::too_large:
      throw AppError("File " + utf8_or_latin1(file_name) +
                     " is larger than 1 MiB and is not read");
    case ReadResult::not_regular:
      throw AppError("File " + utf8_or_latin1(file_name) + " is " + kind_name(kind) +
                     ", not a regular file, and is not read");
  }
  lines_ = split_lines(content);
}

void TStringList::SaveToFile(const std::string& file_name, bool flush_to_disk) const {
  std::string content;
  for (const auto& line : lines_) {
    content += line;
    content += "\r\n";
  }
  switch (write_file_atomically(file_name, content, flush_to_disk)) {
    case AtomicWriteResult::ok:
      return;
    case AtomicWriteResult::cannot_create:
      throw AppError("Datei " + utf8_or_latin1(file_name) +
                     " kann nicht erstellt werden");
    case AtomicWriteResult::write_failed:
      throw AppError("Stream-Write-Fehler");
  }
}

std::string TStringList::Values(const std::string& name) const {
  const auto index = index_of_name(lines_, name);
  if (index < 0) return {};
  const std::string& line = lines_[static_cast<std::size_t>(index)];
  return line.substr(line.find('=') + 1);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
  const auto index = index_of_name(lines_, name);
  if (index < 0) {
    lines_.push_back(name + "=" + value);
  } else {
    lines_[static_cast<std::size_t>(index)] = name + "=" + value;
  }
}

}  // namespace zerbin
