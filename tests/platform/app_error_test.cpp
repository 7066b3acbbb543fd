/*
 * Table-driven checks of two text routines: error_display_text, which ends a message with a full
 * stop, and utf8_or_latin1, which repairs byte strings into UTF-8. Each case prints through
 * test::quoted, so test names stay printable and the same on every run.
 */
#include "platform/errors/app_error.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors/utf8_text.h"
#include "tests/platform/case_label.h"

namespace zerbin {
namespace {

struct DisplayCase {
  std::string message;
  std::string shown;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << test::quoted(c.message); }

class ErrorDisplayText : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ErrorDisplayText, FullStopAfterACharacterAboveTheFullStop) {
  EXPECT_EQ(error_display_text(GetParam().message), GetParam().shown);
}

// A full stop is added after letters, digits, a slash and non-ASCII characters. It is not added
// after an existing full stop, a hyphen, a comma, an exclamation mark, a closing bracket or quote,
// or a space. An empty message stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorDisplayText,
    ::testing::Values(
        DisplayCase{"", ""}, DisplayCase{"Stream-Write-Fehler", "Stream-Write-Fehler."},
        DisplayCase{"Datei zerbin.ini kann nicht geöffnet werden",
                    "Datei zerbin.ini kann nicht geöffnet werden."},
        DisplayCase{"'' ist kein gültiger Integerwert", "'' ist kein gültiger Integerwert."},
        DisplayCase{"Done.", "Done."}, DisplayCase{"minus-", "minus-"},
        DisplayCase{"comma,", "comma,"}, DisplayCase{"why!", "why!"},
        DisplayCase{"(quoted)", "(quoted)"}, DisplayCase{"'x'", "'x'"},
        DisplayCase{"blank ", "blank "}, DisplayCase{"slash/", "slash/."},
        DisplayCase{"digit 0", "digit 0."}, DisplayCase{"Gr\xC3\xBC\xC3\x9F", "Gr\xC3\xBC\xC3\x9F."},
        DisplayCase{"ellipsis\xE2\x80\xA6", "ellipsis\xE2\x80\xA6."},
        DisplayCase{"emoji\xF0\x9F\x98\x80", "emoji\xF0\x9F\x98\x80."}));

struct Utf8Case {
  std::string bytes;
  std::string utf8;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << test::quoted(c.bytes); }

class Utf8OrLatin1 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8OrLatin1, KeepsValidSequencesAndConvertsOtherBytes) {
  EXPECT_EQ(utf8_or_latin1(GetParam().bytes), GetParam().utf8);
}

// Valid UTF-8 sequences pass through unchanged. Any byte that is not part of a valid sequence is
// read as Latin-1 and written as two bytes, for example 0xE4 becomes C3 A4. Cut-off, overlong,
// surrogate and out-of-range sequences are converted this way byte by byte.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8OrLatin1,
    ::testing::Values(Utf8Case{"abc", "abc"}, Utf8Case{"", ""},
                      Utf8Case{"\xC3\xA4", "\xC3\xA4"}, Utf8Case{"\xE4", "\xC3\xA4"},
                      Utf8Case{"\xE4\xC3\xA4", "\xC3\xA4\xC3\xA4"},
                      Utf8Case{"\xC3", "\xC3\x83"},  // cut-off sequence
                      Utf8Case{"\xC0\xAF", "\xC3\x80\xC2\xAF"},  // overlong "/"
                      Utf8Case{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // surrogate
                      Utf8Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                      Utf8Case{"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"}));

}  // namespace
}  // namespace zerbin
