/*
 * Checks that StrToInt reads decimal text into a 32-bit int and that IntToStr writes it back. The
 * table cases pair accepted text with its value. Rejected text must throw AppError, and the
 * message quotes the text: bytes that are not UTF-8 are shown as Latin-1, and long text is cut to
 * 64 characters. A sign and leading blanks are accepted; trailing or inner blanks, tabs and
 * carriage returns are not.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "tests/platform/case_label.h"

namespace zerbin {
namespace {

struct IntCase {
  std::string text;
  std::int32_t value;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << test::quoted(c.text); }

class IntTextReads : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntTextReads, AsItsValue) {
  EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
}

// Leading zeros do not count against the range: the 23-character text ending in 42 still reads as
// 42. Both ends of the int32 range read exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, IntTextReads,
    ::testing::Values(IntCase{"12", 12}, IntCase{" 12", 12}, IntCase{"   -5", -5},
                      IntCase{"+7", 7}, IntCase{"-0", 0}, IntCase{"007", 7},
                      IntCase{"2147483647", std::numeric_limits<std::int32_t>::max()},
                      IntCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
                      IntCase{"00000000000000000000042", 42}));

class IntTextRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(IntTextRejects, WithTheTextQuoted) {
  const std::string& text = GetParam();
  try {
    StrToInt(text);
    FAIL() << "accepted '" << text << "'";
  } catch (const AppError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + text + "' ist kein gültiger Integerwert");
  }
}

// 2147483648 and -2147483649 are each one past an end of the int32 range, so overflow is an error
// and does not wrap.
INSTANTIATE_TEST_SUITE_P(
    Table, IntTextRejects,
    ::testing::Values("", " ", "+", "-", "12 ", "1 2", "- 5", "+-5", "\t12", "12\r",
                      "2147483648", "-2147483649", "99999999999999999999999", "1e3",
                      "1.0", "1,0", "0x10", "$1A", "abc", "12abc"));

TEST(IntText, BytesThatAreNotUtf8AreQuotedAsLatin1) {
  try {
    StrToInt("\xE4\xF6");
    FAIL() << "accepted";
  } catch (const AppError& error) {
    // E4 and F6 are not valid UTF-8, so each is taken as a Latin-1 character and quoted as two
    // UTF-8 bytes.
    EXPECT_STREQ(error.what(), "'\xC3\xA4\xC3\xB6' ist kein gültiger Integerwert");
  }
}

// A runaway value is quoted by its first 64 characters and "…".
TEST(IntText, LongValuesAreQuotedByTheirFirst64Characters) {
  const std::string ellipsis = "\xE2\x80\xA6";
  // The cut counts source characters, not output bytes. 300 E4 bytes quote as 64 two-byte
  // sequences (128 bytes) plus the ellipsis. A text of 65 characters is cut; one of 64 is kept
  // whole.
  const struct { std::string value; std::string quoted; } cases[] = {
      {std::string(64, '7') + "x", "'" + std::string(64, '7') + ellipsis + "'"},  // 65: cut
      {std::string(63, '7') + "x", "'" + std::string(63, '7') + "x'"},      // 64: whole
      {std::string(10'000'000, '9'), "'" + std::string(64, '9') + ellipsis + "'"},
      {std::string(300, '\xE4'), "'" + [] { std::string a; for (int k = 0; k < 64; ++k) a += "\xC3\xA4"; return a; }() + ellipsis + "'"},
  };
  for (const auto& c : cases) {
    try {
      StrToInt(c.value);
      FAIL() << "accepted";
    } catch (const AppError& error) {
      EXPECT_EQ(std::string(error.what()), c.quoted + " ist kein gültiger Integerwert");
    }
  }
}

TEST(IntText, WritesPlainDecimalThatReadsBack) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0"}, {48000, "48000"}, {-5, "-5"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(IntToStr(value), text);
    // The int32 minimum is included because its magnitude has no positive int32, and it must still
    // read back exactly.
    EXPECT_EQ(StrToInt(IntToStr(value)), value);
  }
}

}  // namespace
}  // namespace zerbin
