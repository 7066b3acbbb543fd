/*
 * Builds at compile time a table from packed Morse codes to their text, indexed by the code
 * itself, so morse_text is one bounds-checked lookup; any slot that no entry fills stays nullptr.
 */
#include "dsp/morse_code.h"

#include <array>
#include <string_view>

namespace zerbin {

namespace {

struct Entry {
  const char* text;
  std::string_view elements;
};

constexpr Entry kEntries[] = {
    {"A", ".-"},     {"B", "-..."},   {"C", "-.-."},   {"D", "-.."},    {"E", "."},
    {"F", "..-."},   {"G", "--."},    {"H", "...."},   {"I", ".."},     {"J", ".---"},
    {"K", "-.-"},    {"L", ".-.."},   {"M", "--"},     {"N", "-."},     {"O", "---"},
    {"P", ".--."},   {"Q", "--.-"},   {"R", ".-."},    {"S", "..."},    {"T", "-"},
    {"U", "..-"},    {"V", "...-"},   {"W", ".--"},    {"X", "-..-"},   {"Y", "-.--"},
    {"Z", "--.."},   {"0", "-----"},  {"1", ".----"},  {"2", "..---"},  {"3", "...--"},
    {"4", "....-"},  {"5", "....."},  {"6", "-...."},  {"7", "--..."},  {"8", "---.."},
    {"9", "----."},  {"/", "-..-."},  {"?", "..--.."}, {"=", "-...-"},  {".", ".-.-.-"},
    {",", "--..--"}, {"<AR>", ".-.-."}, {"<SK>", "...-.-"}, {"<KN>", "-.--."},
    {"<BK>", "-...-.-"}, {"<AS>", ".-..."},
};

// Starts from the leading 1 and appends one bit per element: K, "-.-", goes 1, 3, 6, 13.
constexpr std::uint32_t code_of(std::string_view elements) {
  std::uint32_t code = kMorseEmpty;
  for (const char e : elements) code = morse_append(code, e == '-');
  return code;
}

using Table = std::array<const char*, (2u << kMorseMaxElements)>;

// The table's 2 << kMorseMaxElements (256) slots hold every code of up to seven elements, the
// longest being <BK>'s.
constexpr Table make_table() {
  Table table{};
  for (const Entry& entry : kEntries) table[code_of(entry.elements)] = entry.text;
  return table;
}

constexpr Table kTable = make_table();

}  // namespace

const char* morse_text(std::uint32_t code) {
  // A code beyond the table, from more than seven elements, gives nullptr instead of being read
  // past the end.
  return code < kTable.size() ? kTable[code] : nullptr;
}

}  // namespace zerbin
