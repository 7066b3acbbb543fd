#pragma once

// The settings file in memory: a list of 8-bit text lines with name=value
// access. Bytes are kept as they are; names compare without regard to
// ASCII letter case and exactly otherwise (blanks belong to the name).

#include <string>
#include <vector>

namespace zerbin {

class TStringList {
 public:
  // Replaces the content with the file's lines. A line ends at CR LF, a
  // lone CR or a lone LF; a NUL ends the text. Throws AppError
  // "Datei <name> kann nicht geöffnet werden" when the file cannot be read,
  // "File <name> is a FIFO, not a regular file, and is not read" (a folder,
  // a device ...: opened without waiting, never read),
  // and "File <name> is larger than 1 MiB and is not read" beyond 1 MiB (a
  // settings file is a few hundred bytes; /dev/zero would never end).
  void LoadFromFile(const std::string& file_name);

  // Writes every line followed by CR LF. The file is replaced atomically
  // (temporary file in the same folder, renamed; see atomic_file.h), so a
  // failure leaves the previous file whole; flush_to_disk also makes it
  // durable. Throws AppError "Datei <name> kann nicht erstellt werden" or
  // "Stream-Write-Fehler".
  void SaveToFile(const std::string& file_name, bool flush_to_disk = true) const;

  // The value (everything after the first "=") of the first line whose
  // name matches; the empty text when none does.
  std::string Values(const std::string& name) const;

  // Replaces the first matching line by name=value, with name spelled as
  // given, or appends such a line.
  void SetValue(const std::string& name, const std::string& value);

  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  void Add(const std::string& line) { lines_.push_back(line); }

 private:
  std::vector<std::string> lines_;
};

}  // namespace zerbin
