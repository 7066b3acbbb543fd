#pragma once

// Memories: a name, a frequency and a mode, kept by the user in a list,
// and that list as CSV (RFC 4180) for spreadsheets, loggers and other
// receivers. The file has a header line naming its columns, "name",
// "frequency_hz" and "mode" (any order, other columns ignored); a field
// holding a comma, a quote, a line end or outer blanks is quoted, its
// quotes doubled. The frequency is whole hertz; the mode is one of the
// short names (mode.h: usb, lsb, cwu, cwl, am, sam, samu, saml, nfm, in any
// letter case).
//
// Reading is all or nothing: the first fault ends it with one line naming
// the file's line and what is wrong, and no memory is taken.
//
// Plain C++ (no Qt); the CSV itself is libcsv's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "receiver/mode.h"

namespace zerbin {

struct Memory {
  std::string name;  // UTF-8, never empty
  std::int64_t hz = 0;
  Mode mode = Mode::usb;

  bool operator==(const Memory&) const = default;
};

inline constexpr std::size_t kMaxMemoryName = 100;    // bytes
inline constexpr std::size_t kMaxMemoryFile = 1 << 20;  // bytes of CSV
inline constexpr std::int64_t kMaxMemoryHz = 1'000'000'000'000;  // 1 THz, excluded

// A memory from its three texts, or nothing with `error` saying which is
// wrong and why. The name is taken without its outer blanks.
std::optional<Memory> make_memory(std::string_view name, std::string_view hz,
                                  std::string_view mode, std::string& error);

// The list as CSV text, header first, CR LF line ends (RFC 4180).
std::string memories_to_csv(const std::vector<Memory>& memories);

// The list in a CSV text; false (and `out` untouched) with `error` naming
// the line and the fault.
bool memories_from_csv(std::string_view text, std::vector<Memory>& out, std::string& error);

}  // namespace zerbin
