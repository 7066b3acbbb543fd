#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/numtext/numtext.h"
#include "tests/platform/case_label.h"

namespace zerbin {
namespace {

// The value shown for a tuning slider position, computed as the display
// computes it: lo_qrg + (position × 10) / 1000 in floating point.
double shown_khz(int lo_qrg, int position) {
  return lo_qrg + static_cast<double>(position * 10) / 1000;
}

struct FrequencyCase {
  double khz;
  const char* text;
};

void PrintTo(const FrequencyCase& c, std::ostream* os) { *os << test::shortest(c.khz); }

class FrequencyTextTable : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(FrequencyTextTable, WithCommaSeparator) {
  EXPECT_EQ(frequency_text(GetParam().khz, ","), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FrequencyTextTable,
    ::testing::Values(
        FrequencyCase{7074, "7074,000"}, FrequencyCase{shown_khz(7074, 123), "7075,230"},
        FrequencyCase{shown_khz(7074, -5), "7073,950"}, FrequencyCase{0, "0,000"},
        FrequencyCase{-0.0, "0,000"}, FrequencyCase{0.25, "0,250"},
        FrequencyCase{-7074, "-7074,000"}, FrequencyCase{shown_khz(-7074, -5), "-7074,050"},
        FrequencyCase{7074.125, "7074,125"},
        // Five integer digits keep two decimals: 10 Hz steps.
        FrequencyCase{shown_khz(14070, 13), "14070,130"}, FrequencyCase{14070.125, "14070,130"},
        // Six keep one: the tie of 144301.25 (exact in binary) rounds up,
        // and 144300.15, whose binary value lies just below the half, rounds
        // up as well because the decimal value is what counts.
        FrequencyCase{shown_khz(144300, 123), "144301,200"},
        FrequencyCase{shown_khz(144300, 125), "144301,300"},
        FrequencyCase{shown_khz(144300, 15), "144300,200"},
        FrequencyCase{-144301.25, "-144301,300"},
        // Seven keep whole kHz.
        FrequencyCase{shown_khz(1296000, 50), "1296001,000"},
        FrequencyCase{shown_khz(1296000, 49), "1296000,000"},
        // Rounding carries into a new digit.
        FrequencyCase{9999.9996, "10000,000"}, FrequencyCase{99999.995, "100000,000"},
        FrequencyCase{0.0005, "0,001"}, FrequencyCase{0.0004, "0,000"},
        FrequencyCase{-0.0004, "0,000"},
        // Eight integer digits and more: exponent form, 7 digits.
        FrequencyCase{12345678, "1,234568E7"}, FrequencyCase{10000000, "1E7"},
        FrequencyCase{9999999.6, "1E7"}, FrequencyCase{9999999.4, "9999999,000"},
        FrequencyCase{-12345678, "-1,234568E7"}, FrequencyCase{123456789012.0, "1,234568E11"},
        FrequencyCase{10250000, "1,025E7"}));

TEST(FrequencyTextSeparator, IsTheOneGiven) {
  EXPECT_EQ(frequency_text(shown_khz(7074, 123), "."), "7075.230");
  EXPECT_EQ(frequency_text(12345678, "."), "1.234568E7");
}

// Every slider position of the widest band (48000 Hz: ±2400 steps) against
// a text built from whole hertz: the rounding step is 1 Hz up to four
// integer digits, 10, 100 and 1000 Hz for five, six and seven, a half step
// going away from zero.
std::string frequency_from_hertz(std::int64_t hz) {
  const bool negative = hz < 0;
  std::int64_t magnitude = std::llabs(hz);
  const int integer_digits = static_cast<int>(std::to_string(magnitude / 1000).size());
  std::int64_t step = 1;
  for (int d = 4; d < integer_digits; ++d) step *= 10;
  magnitude = (magnitude + step / 2) / step * step;
  std::string decimals = std::to_string(magnitude % 1000);
  decimals.insert(0, 3 - decimals.size(), '0');
  std::string text = negative && magnitude != 0 ? "-" : "";
  text += std::to_string(magnitude / 1000);
  text += ',';
  text += decimals;
  return text;
}

class FrequencyTextSweep : public ::testing::TestWithParam<int> {};

TEST_P(FrequencyTextSweep, EveryTuningPositionMatchesWholeHertz) {
  const int lo_qrg = GetParam();
  for (int position = -2400; position <= 2400; ++position) {
    const std::int64_t hz = static_cast<std::int64_t>(lo_qrg) * 1000 + position * 10;
    ASSERT_EQ(frequency_text(shown_khz(lo_qrg, position), ","), frequency_from_hertz(hz))
        << "lo_qrg " << lo_qrg << ", position " << position;
  }
}

INSTANTIATE_TEST_SUITE_P(LocalOscillators, FrequencyTextSweep,
                         ::testing::Values(0, 7074, -3573, 14070, 50313, 144300, 432100,
                                           1296000, 5760100));

}  // namespace
}  // namespace zerbin
