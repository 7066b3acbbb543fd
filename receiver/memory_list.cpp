/*
 * Writes memories as CSV under a fixed header, and reads them back through libcsv one byte at a
 * time so that every row and any parse fault carries its line number. Reading first parses the
 * whole text into rows of strings. It then finds the three columns by header name and checks each
 * row through make_memory, stopping at the first fault.
 */
#include "receiver/memory_list.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace zerbin {

namespace {

constexpr std::array<std::string_view, 3> kColumns = {"name", "frequency_hz", "mode"};

// Only spaces and tabs count as blanks; other whitespace stays.
std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Quoted where a reader would otherwise split or trim it.
std::string csv_field(std::string_view text) {
  const bool plain = text.find_first_of(",\"\r\n") == std::string_view::npos &&
                     trimmed(text).size() == text.size();
  if (plain) return std::string(text);
  // Twice the length plus two outer quotes is the most csv_write can need, for example three
  // quotes become eight bytes; the resize then cuts the string to what was written.
  std::string out(text.size() * 2 + 2, '\0');
  out.resize(csv_write(out.data(), out.size(), text.data(), text.size()));
  return out;
}

// What libcsv hands over, row by row, with the line each row starts on.
struct Rows {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> lines;
  std::vector<std::string> row;
  std::size_t line = 1;       // the line being read
  std::size_t row_line = 0;   // the line the current row started on
  bool between_rows = true;   // no byte of the next row read yet

  // Before libcsv sees the byte: the first byte after a row's end (blank
  // lines aside) starts the next row.
  void saw(char c) {
    // Line ends before a row starts are skipped, so a blank line does not move row_line.
    if (between_rows && c != '\n' && c != '\r') {
      row_line = line;
      between_rows = false;
    }
  }

  static void field(void* data, std::size_t size, void* self) {
    auto& r = *static_cast<Rows*>(self);
    r.row.emplace_back(static_cast<const char*>(data), size);
  }
  static void end(int, void* self) {
    auto& r = *static_cast<Rows*>(self);
    // Moving the row out and then clearing it leaves it empty for the next row's fields.
    r.rows.push_back(std::move(r.row));
    r.lines.push_back(r.row_line);
    r.row.clear();
    r.between_rows = true;
  }
};

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  out.append(text);
  out.push_back('"');
  return out;
}

std::string at_line(std::size_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

std::optional<Memory> make_memory(std::string_view name, std::string_view hz,
                                  std::string_view mode, std::string& error) {
  Memory m;
  name = trimmed(name);
  if (name.empty()) {
    error = "the name is empty";
    return std::nullopt;
  }
  // The limit counts bytes, so a UTF-8 name may hold fewer than 100 characters.
  if (name.size() > kMaxMemoryName) {
    error = "the name is longer than " + std::to_string(kMaxMemoryName) + " bytes";
    return std::nullopt;
  }
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    error = "the name holds a control character (a line end or a tab)";
    return std::nullopt;
  }
  m.name = std::string(name);
  hz = trimmed(hz);
  const auto [end, ec] = std::from_chars(hz.data(), hz.data() + hz.size(), m.hz);
  // Every character must be used: "7074000" passes, while "7.074e6" stops at the dot and "7 MHz"
  // at the blank.
  if (ec != std::errc() || end != hz.data() + hz.size() || m.hz <= 0 || m.hz >= kMaxMemoryHz) {
    error = quoted(hz) + " is not a frequency in whole hertz (1 to 999999999999)";
    return std::nullopt;
  }
  // Mode names are matched trimmed and in lower case, so " USB " is accepted.
  const std::optional<Mode> known = mode_from_name(lower(trimmed(mode)));
  if (!known) {
    error = quoted(mode) + " is not a mode (usb, lsb, cwu, cwl, am, sam, samu, saml or nfm)";
    return std::nullopt;
  }
  m.mode = *known;
  return m;
}

std::string memories_to_csv(const std::vector<Memory>& memories) {
  std::string out = "name,frequency_hz,mode\r\n";
  for (const Memory& m : memories) {
    out += csv_field(m.name);
    out += ',';
    out += std::to_string(m.hz);
    out += ',';
    out += mode_name(m.mode);
    out += "\r\n";
  }
  return out;
}

bool memories_from_csv(std::string_view text, std::vector<Memory>& out, std::string& error) {
  if (text.size() > kMaxMemoryFile) {
    error = "the file is larger than " + std::to_string(kMaxMemoryFile >> 20) +
            " MiB: not a list of memories";
    return false;
  }
  // A byte order mark some spreadsheets write.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  csv_parser parser;
  // Strict mode makes a stray quote inside an unquoted field an error, and CSV_STRICT_FINI makes a
  // quoted field left open at the end fail in csv_fini.
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    error = "out of memory";
    return false;
  }
  Rows rows;
  bool parsed = true;
  // A byte at a time, so a fault and each row are placed on their line.
  for (const char c : text) {
    rows.saw(c);
    // csv_parse returns the bytes it consumed; anything but 1 means this byte failed.
    if (csv_parse(&parser, &c, 1, Rows::field, Rows::end, &rows) != 1) {
      parsed = false;
      break;
    }
    // The line advances only after the byte is fed, so a fault on a newline is reported on the
    // line that newline ends.
    if (c == '\n') ++rows.line;
  }
  if (parsed && csv_fini(&parser, Rows::field, Rows::end, &rows) != 0) parsed = false;
  if (!parsed) {
    error = at_line(rows.line, "not CSV: " + std::string(csv_strerror(csv_error(&parser))) +
                                   " (a quote out of place, or a quoted field not closed)");
  }
  // The parser is freed on both paths before a failure is returned.
  csv_free(&parser);
  if (!parsed) return false;

  if (rows.rows.empty()) {
    error = "the file is empty: a list of memories starts with the line "
            "\"name,frequency_hz,mode\"";
    return false;
  }
  // Where each column is.
  const std::vector<std::string>& header = rows.rows.front();
  // at[c] is the header index of kColumns[c]; when a name repeats, the first matching header wins.
  std::array<std::size_t, kColumns.size()> at{};
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    const auto found = std::find_if(header.begin(), header.end(), [&](const std::string& h) {
      return lower(trimmed(h)) == kColumns[c];
    });
    if (found == header.end()) {
      error = at_line(rows.lines.front(),
                      "no column \"" + std::string(kColumns[c]) +
                          "\": a list of memories starts with the line "
                          "\"name,frequency_hz,mode\"");
      return false;
    }
    at[c] = static_cast<std::size_t>(found - header.begin());
  }
  std::vector<Memory> memories;
  for (std::size_t r = 1; r < rows.rows.size(); ++r) {
    const std::vector<std::string>& row = rows.rows[r];
    // Each row needs as many fields as the header, even when the extra columns are ignored.
    if (row.size() != header.size()) {
      error = at_line(rows.lines[r], std::to_string(row.size()) + " fields where the header has " +
                                         std::to_string(header.size()));
      return false;
    }
    std::string why;
    const std::optional<Memory> m = make_memory(row[at[0]], row[at[1]], row[at[2]], why);
    if (!m) {
      error = at_line(rows.lines[r], why);
      return false;
    }
    memories.push_back(*m);
  }
  // out is replaced only after every row has passed.
  out = std::move(memories);
  return true;
}

}  // namespace zerbin
