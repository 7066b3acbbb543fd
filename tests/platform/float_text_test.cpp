#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "tests/platform/case_label.h"

namespace zerbin {
namespace {

// ---- Writing: at most 15 significant digits, trailing zeros dropped.

struct WriteCase {
  double value;
  const char* text;  // with "," as the separator
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << test::shortest(c.value); }

class FloatTextWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(FloatTextWrites, ShortestFormWithTheSeparator) {
  EXPECT_EQ(FloatToStr(GetParam().value, ","), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FloatTextWrites,
    ::testing::Values(
        WriteCase{1, "1"}, WriteCase{0, "0"}, WriteCase{-0.0, "0"}, WriteCase{-3, "-3"},
        WriteCase{0.5, "0,5"}, WriteCase{1.2345, "1,2345"}, WriteCase{-0.0001, "-0,0001"},
        WriteCase{0.1 + 0.2, "0,3"}, WriteCase{1.0 / 3, "0,333333333333333"},
        WriteCase{2.0 / 3, "0,666666666666667"}, WriteCase{48000, "48000"},
        WriteCase{123456789012345, "123456789012345"},
        WriteCase{999999999999999.4, "999999999999999"},
        WriteCase{1e15, "1E15"}, WriteCase{-2.5e20, "-2,5E20"},
        WriteCase{0.00001, "0,00001"}, WriteCase{1.5e-6, "1,5E-6"},
        WriteCase{std::numeric_limits<double>::infinity(), "INF"},
        WriteCase{-std::numeric_limits<double>::infinity(), "-INF"},
        WriteCase{std::nan(""), "NAN"},
        // 15 digits would round past the largest double and not read back:
        // as many digits as it takes instead.
        WriteCase{std::numeric_limits<double>::max(), "1,7976931348623157E308"},
        WriteCase{-std::numeric_limits<double>::max(), "-1,7976931348623157E308"},
        WriteCase{1e308, "1E308"}));

// Every finite value written reads back as a finite value (the gain is
// written to the settings file and read at the next start), and the next
// save writes the same text again: the file does not drift from save to
// save.
TEST(FloatText, FiniteValuesNearTheLargestReadBackAndKeepTheirText) {
  double v = std::numeric_limits<double>::max();
  for (int k = 0; k < 2000; ++k, v = std::nextafter(v, 0.0)) {
    const std::string text = FloatToStr(v, ",");
    double back = 0;
    ASSERT_NO_THROW(back = StrToFloat(text, ",")) << text;
    ASSERT_TRUE(std::isfinite(back)) << text;
    EXPECT_EQ(FloatToStr(back, ","), text) << test::shortest(v);
  }
}

// ---- Reading.

struct ReadCase {
  const char* text;
  double value;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << test::quoted(c.text); }

class FloatTextReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FloatTextReads, WithCommaSeparator) {
  EXPECT_EQ(StrToFloat(GetParam().text, ","), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FloatTextReads,
    ::testing::Values(ReadCase{"0,5", 0.5}, ReadCase{"1", 1}, ReadCase{"-3", -3},
                      ReadCase{"+2,25", 2.25}, ReadCase{"  1,5  ", 1.5},
                      ReadCase{",5", 0.5}, ReadCase{"-,5", -0.5}, ReadCase{"3,", 3},
                      ReadCase{"1E3", 1000}, ReadCase{"2,5e-3", 0.0025},
                      ReadCase{"1e+2", 100}, ReadCase{"0,1", 0.1},
                      ReadCase{"1e-400", 0.0}));

struct RejectCase {
  const char* text;
  const char* separator;
};

void PrintTo(const RejectCase& c, std::ostream* os) {
  *os << test::quoted(c.text) << " with " << test::quoted(c.separator);
}

class FloatTextRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(FloatTextRejects, WithTheTextQuoted) {
  const std::string text = GetParam().text;
  try {
    StrToFloat(text, GetParam().separator);
    FAIL() << "accepted '" << text << "'";
  } catch (const AppError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + text + "' ist kein gültiger Gleitkommawert");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FloatTextRejects,
    ::testing::Values(
        // A fraction written under a locale with the other separator.
        RejectCase{"0.5", ","}, RejectCase{"0,5", "."}, RejectCase{"1.000,5", ","},
        RejectCase{"", ","}, RejectCase{"   ", ","}, RejectCase{",", ","},
        RejectCase{"-", ","}, RejectCase{"1,2,3", ","}, RejectCase{"1 000", ","},
        RejectCase{"- 1", ","}, RejectCase{"1e", ","}, RejectCase{"e5", ","},
        RejectCase{"1,5x", ","}, RejectCase{"0x10", ","}, RejectCase{"inf", ","},
        RejectCase{"nan", ","}, RejectCase{"1e999", ","}, RejectCase{"-1e999", ","},
        RejectCase{"\t1", ","}));

TEST(FloatText, BytesThatAreNotUtf8AreQuotedAsLatin1) {
  try {
    StrToFloat("0,5\xB0", ",");
    FAIL() << "accepted";
  } catch (const AppError& error) {
    EXPECT_STREQ(error.what(), "'0,5\xC2\xB0' ist kein gültiger Gleitkommawert");
  }
}

// ---- What is written reads back as the same value, under either
// separator, including one of more than one byte (U+066B, Arabic).

struct Separator {
  const char* text;
};

void PrintTo(const Separator& s, std::ostream* os) { *os << test::quoted(s.text); }

class FloatTextRoundTrip : public ::testing::TestWithParam<Separator> {};

TEST_P(FloatTextRoundTrip, ValuesOfUpTo15DigitsComeBackExactly) {
  const std::string separator = GetParam().text;
  const double values[] = {0.5,       1,        0.9999,   1.2345,  -20.1,    1e-7,
                           123456.789, 1e20,    -2.5e-9,  0.0001,  1.00001, 65535.5,
                           0.123456789012345, 987654321098765.0};
  for (double value : values) {
    const std::string text = FloatToStr(value, separator);
    EXPECT_EQ(StrToFloat(text, separator), value) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Separators, FloatTextRoundTrip,
                         ::testing::Values(Separator{"."}, Separator{","},
                                           Separator{"\xD9\xAB"}));

// ---- The delay label's number: plain, never an exponent.

TEST(PlainDecimalText, TenthsOfTheDelaySlider) {
  // The expected text is built from the integer itself: its tens, a comma
  // and its last digit when that is not 0.
  for (int t = -200; t <= 200; ++t) {
    const int whole = std::abs(t) / 10;
    const int tenth = std::abs(t) % 10;
    std::string expected = t < 0 ? "-" : "";
    expected += std::to_string(whole);
    if (tenth != 0) {
      expected += ',';
      expected += std::to_string(tenth);
    }
    EXPECT_EQ(plain_decimal_text(t / 10.0, ","), expected) << "t = " << t;
  }
}

TEST(PlainDecimalText, NeverUsesAnExponent) {
  EXPECT_EQ(plain_decimal_text(1e20, "."), "100000000000000000000");
  EXPECT_EQ(plain_decimal_text(-1.5e-7, "."), "-0.00000015");
  EXPECT_EQ(plain_decimal_text(-0.0, "."), "0");
  EXPECT_EQ(plain_decimal_text(20.1, "."), "20.1");
}

}  // namespace
}  // namespace zerbin
