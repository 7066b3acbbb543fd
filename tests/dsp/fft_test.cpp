/*
 * Tests fft_forward, fft_transform and apply_window from dsp/fft.h on pairs of real and imaginary
 * SpectrumArrays. Each Signal starts with every element at a sentinel and gets data only in its
 * first n elements. After each call, every element from n on must still hold the sentinel. The
 * transform is checked against a long double DFT for each power of two from 1 to 8192, against
 * hand cases for its sign and scaling, and for rejection of any other size. The windows are
 * checked against a four-point table.
 */
#include "dsp/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>
#include <vector>

namespace zerbin {
namespace {

constexpr double kSentinel = -777.25;

struct Signal {
  SpectrumArray re, im;
  Signal() {
    re.fill(kSentinel);
    im.fill(kSentinel);
  }
};

Signal random_signal(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
  Signal s;
  for (int k = 0; k < n; ++k) {
    s.re[k] = dist(gen);
    s.im[k] = dist(gen);
  }
  return s;
}

void expect_untouched_from(const Signal& s, int n) {
  for (int k = n; k < kSpectrumArraySize; ++k) {
    ASSERT_EQ(s.re[k], kSentinel) << k;
    ASSERT_EQ(s.im[k], kSentinel) << k;
  }
}

class FftSizes : public testing::TestWithParam<int> {};

// Against a direct DFT in long double, for every size the contract allows.
TEST_P(FftSizes, ForwardMatchesDirectDft) {
  const int n = GetParam();
  Signal s = random_signal(n, n);
  std::vector<std::complex<long double>> x(n);
  for (int k = 0; k < n; ++k) x[k] = {s.re[k], s.im[k]};

  fft_forward(s.re, s.im, n);

  const long double two_pi = 6.283185307179586476925286766559L;
  // Twiddles are indexed by (k * j) mod n, so only n angles are computed and each stays below 2
  // pi, which keeps the long double reference accurate.
  std::vector<std::complex<long double>> twiddle(n);
  for (int m = 0; m < n; ++m) {
    twiddle[m] = {std::cos(-two_pi * m / n), std::sin(-two_pi * m / n)};
  }
  double worst = 0;
  for (int k = 0; k < n; ++k) {
    std::complex<long double> sum = 0;
    for (int j = 0; j < n; ++j) {
      sum += x[j] * twiddle[(static_cast<long long>(k) * j) % n];
    }
    worst = std::max(worst, static_cast<double>(std::abs(
                                sum - std::complex<long double>(s.re[k], s.im[k]))));
  }
  // Values up to 1000, sums up to about 1000 * sqrt(n): double rounding
  // over log2(n) stages stays far below this.
  EXPECT_LT(worst, 1e-9 * n * 1000.0) << "n = " << n;
  expect_untouched_from(s, n);
}

TEST_P(FftSizes, InverseUndoesForward) {
  const int n = GetParam();
  const Signal original = random_signal(n, 1000 + n);
  Signal s = original;
  fft_forward(s.re, s.im, n);
  // An argument of 1 selects the inverse. Returning to the input within 1e-9 shows that the
  // inverse includes the 1/n factor.
  fft_transform(s.re, s.im, n, 1);
  for (int k = 0; k < n; ++k) {
    ASSERT_NEAR(s.re[k], original.re[k], 1e-9) << k;
    ASSERT_NEAR(s.im[k], original.im[k], 1e-9) << k;
  }
  expect_untouched_from(s, n);
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FftSizes,
                         testing::Values(1, 2, 4, 8, 16, 32, 64, 128, 256, 512,
                                         1024, 2048, 4096, 8192));

TEST(Fft, TwoPointsGiveSumAndDifference) {
  // Two points give X0 = x0 + x1 = (8, 5) and X1 = x0 - x1 = (-2, -9).
  Signal s;
  s.re[0] = 3;
  s.re[1] = 5;
  s.im[0] = -2;
  s.im[1] = 7;
  fft_forward(s.re, s.im, 2);
  EXPECT_EQ(s.re[0], 8);
  EXPECT_EQ(s.re[1], -2);
  EXPECT_EQ(s.im[0], 5);
  EXPECT_EQ(s.im[1], -9);
}

TEST(Fft, ForwardDirectionUsesNegativeExponent) {
  const int n = 64;
  Signal s;
  // The input is e^(j 2 pi k / n). With a negative exponent in the forward transform, all of it
  // lands in bin 1 with size n; with a positive one it would land in bin n - 1.
  for (int k = 0; k < n; ++k) {
    s.re[k] = std::cos(2 * M_PI * k / n);
    s.im[k] = std::sin(2 * M_PI * k / n);
  }
  fft_forward(s.re, s.im, n);
  EXPECT_NEAR(s.re[1], n, 1e-12);
  for (int k = 0; k < n; ++k) {
    if (k != 1) {
      EXPECT_NEAR(s.re[k], 0.0, 1e-12) << k;
    }
    EXPECT_NEAR(s.im[k], 0.0, 1e-12) << k;
  }
}

TEST(Fft, InverseScalesBeforeTransforming) {
  // A value n at index 0 alone inverts to exactly 1 in every sample. The sizes are powers of two,
  // so the 1/16 factor leaves no rounding for EXPECT_EQ to catch.
  const int n = 16;
  Signal s;
  for (int k = 0; k < n; ++k) s.re[k] = s.im[k] = 0;
  s.re[0] = n;
  fft_transform(s.re, s.im, n, 1);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(s.re[k], 1.0) << k;
    EXPECT_EQ(s.im[k], 0.0) << k;
  }
}

TEST(Fft, RejectsSizesOutsideTheContract) {
  // Zero, negative sizes, non-powers of two and sizes above 8192 all throw std::invalid_argument,
  // and no element is written.
  for (int n : {0, -1, -8, 3, 6, 1000, 8193, 16384}) {
    Signal s;
    EXPECT_THROW(fft_forward(s.re, s.im, n), std::invalid_argument) << n;
    expect_untouched_from(s, 0);
  }
}

// --- windows ------------------------------------------------------------------

struct WindowCase {
  int code;
  double values[4];
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << "code " << c.code; }

class WindowsAtFourPoints : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowsAtFourPoints, MatchTheTable) {
  Signal s;
  for (int k = 0; k < 4; ++k) s.re[k] = s.im[k] = 2.0;
  apply_window(s.re, s.im, 4, GetParam().code);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(s.re[k], 2.0 * GetParam().values[k], 1e-15) << k;
    EXPECT_NEAR(s.im[k], 2.0 * GetParam().values[k], 1e-15) << k;
  }
  expect_untouched_from(s, 4);
}

// Codes 1 to 5 each have a shape. 0, 6 and -1 fall outside that range and leave the data
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Codes, WindowsAtFourPoints,
    testing::Values(WindowCase{1, {0.4, 0.8, 0.8, 0.4}},
                    WindowCase{2, {0, 0.5, 1, 0.5}},
                    WindowCase{3, {0.64, 0.96, 0.96, 0.64}},
                    WindowCase{4, {0.08, 0.54, 1, 0.54}},
                    WindowCase{5, {0, 0.34, 1, 0.34}},
                    WindowCase{0, {1, 1, 1, 1}},
                    WindowCase{6, {1, 1, 1, 1}},
                    WindowCase{-1, {1, 1, 1, 1}}));

TEST(ApplyWindow, NothingHappensForNonPositiveN) {
  // A non-positive n does nothing and does not throw, unlike an n beyond the array.
  for (int n : {0, -5}) {
    Signal s;
    apply_window(s.re, s.im, n, 2);
    expect_untouched_from(s, 0);
  }
}

TEST(ApplyWindow, RejectsNBeyondTheArray) {
  Signal s;
  EXPECT_THROW(apply_window(s.re, s.im, kSpectrumArraySize + 1, 2),
               std::invalid_argument);
  expect_untouched_from(s, 0);
}

}  // namespace
}  // namespace zerbin
