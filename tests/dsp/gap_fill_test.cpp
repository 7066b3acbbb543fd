// The blanker's gap fill: a signal that a predictor can carry (tones) is
// filled back as it was, from either side and from both; what it cannot
// carry is faded, and no fill is larger than the samples around it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "dsp/gap_fill.h"

namespace zerbin::test {
namespace {

using Sample = std::complex<double>;
constexpr double kTwoPi = 6.283185307179586;

struct FillCase {
  const char* name;
  int before, gap, after;
  // Tones as (cycles per sample, amplitude); each starts at its own phase.
  std::vector<std::pair<double, double>> tones;
  double max_error;  // largest |fill - signal| in the gap, relative to the largest tone
};

Sample signal(const FillCase& c, int n) {
  Sample x;
  double phase = 0.3;
  for (const auto& [frequency, amplitude] : c.tones) {
    x += amplitude * std::polar(1.0, kTwoPi * frequency * n + phase);
    phase += 1.1;
  }
  return x;
}

class GapFillTable : public ::testing::TestWithParam<FillCase> {};

TEST_P(GapFillTable, TonesAreFilledBackAsTheyWere) {
  const FillCase c = GetParam();
  GapFill fill;
  Sample* x = fill.samples();
  for (int n = 0; n < c.before + c.gap + c.after; ++n) x[n] = signal(c, n);
  for (int n = c.before; n < c.before + c.gap; ++n) x[n] = {1e6, -1e6};  // the click
  fill.fill(c.before, c.gap, c.after, 16, 1000);
  double error = 0;
  for (int n = c.before; n < c.before + c.gap; ++n) error = std::max(error, std::abs(x[n] - signal(c, n)));
  EXPECT_LT(error / c.tones.front().second, c.max_error);
  // The samples around the gap are left as they were.
  for (int n = 0; n < c.before + c.gap + c.after; ++n) {
    if (n < c.before || n >= c.before + c.gap) {
      ASSERT_EQ(x[n], signal(c, n)) << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GapFillTable,
    ::testing::Values(
        // Forward alone (nothing after the gap): held for the whole gap.
        FillCase{"one_tone_forward", 256, 96, 0, {{0.0257, 1000}}, 1e-6},
        FillCase{"negative_tone_forward", 128, 32, 0, {{-0.0771, 1000}}, 1e-6},
        // Both sides, cross-faded: a wrong backward predictor shows at once.
        // Over 1500 samples the fit's small error in the tones' frequencies
        // adds up.
        FillCase{"one_tone_both_sides", 256, 96, 16, {{0.0257, 1000}}, 1e-6},
        FillCase{"three_tones_both_sides", 384, 120, 20, {{0.0257, 1000}, {-0.13, 300}, {0.31, 30}}, 1e-4},
        FillCase{"long_gap_both_sides", 512, 1500, 32, {{-0.011, 1000}, {0.2, 500}}, 3e-2}),
    [](const auto& info) { return std::string(info.param.name); });

// What a predictor cannot carry (white noise) decays in the fill; with
// nothing after the gap the fill is held for `hold` samples and then fades
// to nothing over as many more; no fill sample is larger than the largest
// sample around the gap.
TEST(GapFill, NoiseIsHeldThenFadedAndNeverLargerThanItsSurroundings) {
  std::mt19937 random(3);
  std::normal_distribution<double> normal(0.0, 1000.0);
  GapFill fill;
  Sample* x = fill.samples();
  constexpr int kBefore = 300, kGap = 200, kHold = 40;
  double largest = 0;
  for (int n = 0; n < kBefore; ++n) {
    x[n] = {normal(random), normal(random)};
    largest = std::max(largest, std::abs(x[n]));
  }
  fill.fill(kBefore, kGap, 0, 16, kHold);
  for (int n = 0; n < kGap; ++n) {
    EXPECT_LE(std::abs(x[kBefore + n]), largest * (1 + 1e-12)) << n;
    if (n >= 2 * kHold) {
      EXPECT_EQ(x[kBefore + n], Sample{}) << n;
    }
  }
}

// Silence before the gap (the blanker's first frames) fills silence.
TEST(GapFill, SilenceFillsSilence) {
  GapFill fill;
  Sample* x = fill.samples();
  for (int n = 0; n < 200; ++n) x[n] = {};
  for (int n = 100; n < 150; ++n) x[n] = {5000, 5000};
  fill.fill(100, 50, 50, 16, 20);
  for (int n = 100; n < 150; ++n) EXPECT_EQ(x[n], Sample{}) << n;
}

}  // namespace
}  // namespace zerbin::test
