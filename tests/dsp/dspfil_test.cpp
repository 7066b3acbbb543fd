/*
 * Tests the FIR step and the filter design routines from dsp/dspfil.h. fir_step keeps its samples
 * in the first n slots of a FilterArray line and its next write index in line[n], and it returns
 * the output rounded half to even. The design routines fill the first n coefficients: a Hann
 * taper, a low-pass, a band-pass, and a plain and delayed pair. The designs are checked against
 * closed forms, against their summed tap responses, and against phases measured by running a tone
 * through fir_step. A sentinel test confirms that no routine writes past its n taps, or past
 * line[n] for the line.
 */
#include "dsp/dspfil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace zerbin {
namespace {

// Written into every element beyond the taps, so any write there by a routine under test changes
// it and fails the comparison.
constexpr double kSentinel = 12345.678;

FilterArray filled(double value) {
  FilterArray a;
  a.fill(value);
  return a;
}

// --- fir_step -------------------------------------------------------------

struct RoundingCase {
  double input;
  double expected;
};

// Lets gtest print only the input when a case fails.
void PrintTo(const RoundingCase& c, std::ostream* os) { *os << c.input; }

class FirStepRounding : public testing::TestWithParam<RoundingCase> {};

TEST_P(FirStepRounding, OutputIsRoundedHalfToEven) {
  // Only coefficient 0 is set to 1 and the line is empty, so the first call returns the input
  // itself, rounded. 2.5 and 1.5 both go to 2 (half to even), while 2.4999 and -2.5001 are not
  // halves and go to the nearest value.
  FilterArray coefficients = filled(0.0);
  coefficients[0] = 1.0;
  FilterArray line = filled(0.0);
  EXPECT_EQ(fir_step(coefficients, line, 2, GetParam().input),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Halves, FirStepRounding,
                         testing::Values(RoundingCase{0.5, 0.0},
                                         RoundingCase{1.5, 2.0},
                                         RoundingCase{2.5, 2.0},
                                         RoundingCase{-0.5, 0.0},
                                         RoundingCase{-1.5, -2.0},
                                         RoundingCase{2.4999, 2.0},
                                         RoundingCase{-2.5001, -3.0}));

TEST(FirStep, WritePositionLivesInElementNAndWraps) {
  // With n = 3, slots 0..2 hold samples and line[3] holds the write index as a double. Each call
  // writes at that index and then advances it modulo 3, so the fourth call writes slot 0 again.
  const std::int32_t n = 3;
  FilterArray coefficients = filled(0.0);
  FilterArray line = filled(0.0);
  const double inputs[] = {10, 20, 30, 40};
  const double slot_written[] = {0, 1, 2, 0};
  const double position_after[] = {1, 2, 0, 1};
  for (int i = 0; i < 4; ++i) {
    fir_step(coefficients, line, n, inputs[i]);
    EXPECT_EQ(line[slot_written[i]], inputs[i]) << "call " << i;
    EXPECT_EQ(line[n], position_after[i]) << "call " << i;
  }
}

TEST(FirStep, FirstCallOnEmptyLineReturnsCoefficientZeroTimesInput) {
  // Every coefficient is 0.25 and only the newest sample is nonzero, so the output is 0.25 * 100 =
  // 25 and the position moves from 0 to 1.
  FilterArray coefficients = filled(0.25);
  FilterArray line = filled(0.0);
  EXPECT_EQ(fir_step(coefficients, line, 41, 100.0), 25.0);
  EXPECT_EQ(line[41], 1.0);
}

class FirStepImpulse : public testing::TestWithParam<int> {};

// A single 1.0 at coefficient m turns the filter into a delay of m samples.
TEST_P(FirStepImpulse, ReturnsTheInputOfMCallsEarlier) {
  const std::int32_t n = 41;
  const int m = GetParam();
  FilterArray coefficients = filled(0.0);
  coefficients[m] = 1.0;
  FilterArray line = filled(0.0);
  std::vector<double> inputs;
  // Three times n calls let the write index wrap twice. The 0.3 offset keeps the inputs off whole
  // numbers, so the expected value has to be rounded as well.
  for (int i = 0; i < 3 * n; ++i) {
    const double x = std::sin(i * 0.7) * 1000.0 + 0.3;
    inputs.push_back(x);
    // For the first m calls the tap still reads the line's initial zeros. After that it reads the
    // input from m calls earlier, rounded as fir_step rounds.
    const double expected = i >= m ? std::nearbyint(inputs[i - m]) : 0.0;
    ASSERT_EQ(fir_step(coefficients, line, n, x), expected) << "call " << i;
  }
}

// 0 means no delay, and 40 is the last tap of 41.
INSTANTIATE_TEST_SUITE_P(Taps, FirStepImpulse, testing::Values(0, 1, 17, 40));

// --- design routines --------------------------------------------------------

TEST(HannTaper, EndsAndMiddleFollowTheConstant628) {
  // Starting from ones, c ends up holding the taper. The expected values use 6.28 for the full
  // cycle, so tap 40 is 0.5 (1 - cos 6.28), about 2.54e-6 rather than 0. Tap 20 uses 3.14 and
  // lands just below 1.
  const std::int32_t n = 41;
  FilterArray c = filled(1.0);
  hann_taper(n, c);
  EXPECT_EQ(c[0], 0.0);
  EXPECT_NEAR(c[n - 1], 0.5 * (1.0 - std::cos(6.28)), 1e-15);
  EXPECT_NEAR(c[n - 1], 2.54e-6, 0.01e-6);
  EXPECT_LT(c[20], 1.0);
  EXPECT_NEAR(c[20], 0.5 * (1.0 - std::cos(3.14)), 1e-15);
}

TEST(DesignLowpass, SumsToOneWithZeroFirstCoefficient) {
  // For every length, including the shortest, n = 2, the taps sum to 1, which is unit gain at 0
  // Hz. Tap 0 stays 0, as the taper's first value does.
  for (std::int32_t n : {2, 41, 100, 200, 1000}) {
    FilterArray c = filled(0.0);
    design_lowpass(n, 32000, 3000, 0, c);
    const double sum = std::accumulate(c.begin(), c.begin() + n, 0.0);
    EXPECT_NEAR(sum, 1.0, 1e-12) << "n = " << n;
    EXPECT_EQ(c[0], 0.0) << "n = " << n;
  }
}

TEST(DesignLowpass, ZeroCutoffGivesTheNormalisedTaper) {
  const std::int32_t n = 41;
  FilterArray lowpass = filled(0.0);
  // With a cutoff of 0 the low-pass is nothing but the taper divided by its own sum.
  design_lowpass(n, 8000, 0, 0, lowpass);
  FilterArray taper = filled(1.0);
  hann_taper(n, taper);
  const double sum = std::accumulate(taper.begin(), taper.begin() + n, 0.0);
  for (int k = 0; k < n; ++k) EXPECT_DOUBLE_EQ(lowpass[k], taper[k] / sum);
}

// The centroid sum(k h[k]) / sum(h[k]) is the filter's delay at 0 Hz.
double centroid(const FilterArray& h, int n) {
  // Example: taps 0, 1, 1 give (0*0 + 1*1 + 2*1) / 2 = 1.5.
  double weighted = 0.0;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    weighted += k * h[k];
    sum += h[k];
  }
  return weighted / sum;
}

// 10 us at 32000 Hz is 0.32 of a tap: the filter's centre moves that far
// towards tap 0.
TEST(DesignLowpass, DelayMovesThePeakTowardsTapZero) {
  const std::int32_t n = 41;
  FilterArray plain = filled(0.0);
  FilterArray delayed = filled(0.0);
  design_lowpass(n, 32000, 4000, 0, plain);
  design_lowpass(n, 32000, 4000, 100, delayed);
  EXPECT_NEAR(centroid(plain, n) - centroid(delayed, n), 0.32, 0.01);
}

// Run a 1 kHz tone through each member of the trim pair: the delayed
// member leads by the requested time.
double phase_of_tone(const FilterArray& coefficients, int n, double w) {
  // The output is correlated with the sine and cosine of the input's phase, so atan2(c, s) is the
  // output's phase relative to the input sine. An amplitude of 20000 keeps the integer rounding of
  // fir_step small beside the tone.
  FilterArray line;
  line.fill(0.0);
  double s = 0, c = 0;
  for (int i = 0; i < 4000; ++i) {
    const double y =
        fir_step(coefficients, line, n, std::nearbyint(20000.0 * std::sin(w * i)));
    if (i < 200) continue;  // let the line fill
    s += y * std::sin(w * i);
    c += y * std::cos(w * i);
  }
  return std::atan2(c, s);
}

TEST(DesignDelayPair, DelayedMemberAdvancesTheSignal) {
  const std::int32_t n = 41;
  const int rate = 32000;
  FilterArray plain = filled(0.0), delayed = filled(0.0);
  design_delay_pair(n, 100, rate, plain, delayed);  // 10 us
  // Dividing the phase difference by 2 pi * 1000 Hz turns radians into seconds. For example, 10 us
  // at 1 kHz is 0.0628 rad.
  const double w = 2 * M_PI * 1000.0 / rate;
  const double lead_seconds =
      (phase_of_tone(delayed, n, w) - phase_of_tone(plain, n, w)) / (2 * M_PI * 1000.0);
  EXPECT_NEAR(lead_seconds, 10e-6, 0.3e-6);
}

TEST(DesignDelayPair, ZeroDelayGivesIdenticalArrays) {
  // delayed starts at 1.0 and plain at 0.0, so equal arrays show that both were fully written with
  // the same taps.
  FilterArray plain = filled(0.0), delayed = filled(1.0);
  design_delay_pair(41, 0, 48000, plain, delayed);
  for (int k = 0; k < 41; ++k) EXPECT_EQ(plain[k], delayed[k]) << k;
}

// Response of an n-tap filter at frequency f, as a magnitude.
double magnitude(const FilterArray& h, int n, double f, double rate) {
  // Sums h[k] e^(-j 2 pi f k / rate) directly over the first n taps.
  double re = 0, im = 0;
  for (int k = 0; k < n; ++k) {
    re += h[k] * std::cos(2 * M_PI * f * k / rate);
    im -= h[k] * std::sin(2 * M_PI * f * k / rate);
  }
  return std::hypot(re, im);
}

TEST(DesignBandpass, PassesTheBandAndStopsOutside) {
  // The SSB filter of the receiver: 300..2700 Hz, 100 taps at 8000 Hz.
  for (int branch : {0, 1}) {
    FilterArray h = filled(0.0);
    design_bandpass(100, 8000, 300, 2700, 0, branch, h);
    EXPECT_EQ(h[0], 0.0);
    // A real cosine or sine modulation splits the low-pass into two halves.
    EXPECT_NEAR(magnitude(h, 100, 1500, 8000), 0.5, 0.02) << branch;
    // 3600 Hz lies beyond the 2700 Hz upper edge.
    EXPECT_LT(magnitude(h, 100, 3600, 8000), 0.005) << branch;
    // The taps are real, so |H(-f)| = |H(f)|. The mirror at -1500 Hz, evaluated here as 6500 Hz,
    // is therefore also about 0.5 and stays under 0.6.
    EXPECT_LT(magnitude(h, 100, -1500 + 8000, 8000), 0.6) << branch;
  }
}

TEST(DesignBandpass, EqualEdgesGiveTheTaperModulatedAtTheEdge) {
  const std::int32_t n = 100;
  FilterArray h = filled(0.0);
  // With equal edges the band has no width, so branch 0 reduces to the zero-cutoff low-pass
  // multiplied tap by tap by the cosine in the expectation.
  design_bandpass(n, 8000, 700, 700, 0, 0, h);
  FilterArray taper = filled(0.0);
  design_lowpass(n, 8000, 0, 0, taper);
  for (int k = 0; k < n; ++k) {
    EXPECT_DOUBLE_EQ(h[k], taper[k] * std::cos(k * 6.24 * 700 / 8000)) << k;
  }
}

TEST(DesignRoutines, TouchNothingBeyondTheirTaps) {
  const std::int32_t n = 41;
  FilterArray a = filled(kSentinel), b = filled(kSentinel);
  design_bandpass(n, 8000, 500, 1000, 0, 1, a);
  design_delay_pair(n, 5, 48000, a, b);
  hann_taper(n, a);
  FilterArray line = filled(0.0);
  // The line gets sentinels only from n + 1 on, because line[n] is the write position that
  // fir_step updates. The 100 calls wrap that position twice over 41 taps.
  for (int k = n + 1; k < kFilterArraySize; ++k) line[k] = kSentinel;
  for (int i = 0; i < 100; ++i) fir_step(a, line, n, i);
  for (int k = n; k < kFilterArraySize; ++k) {
    ASSERT_EQ(a[k], kSentinel) << k;
    ASSERT_EQ(b[k], kSentinel) << k;
    if (k > n) ASSERT_EQ(line[k], kSentinel) << k;
  }
}

}  // namespace
}  // namespace zerbin
