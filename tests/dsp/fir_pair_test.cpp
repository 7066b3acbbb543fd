// Stepping two filters together must give, to the bit, what stepping each
// on its own gives.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "dsp/fir_pair.h"

namespace zerbin {
namespace {

// Compares raw bytes, so 0.0 and -0.0 count as different. The whole array is compared, including
// the position element that fir_step keeps after the n samples.
bool same_bits(const FilterArray& a, const FilterArray& b) {
  return std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

class FirPairTest : public ::testing::TestWithParam<int> {};

TEST_P(FirPairTest, MatchesTwoSingleStepsToTheBit) {
  const int n = GetParam();
  // Seeded with n, so each length gets the same coefficients and inputs on every run.
  std::mt19937 random(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
  std::uniform_int_distribution<int> sample(-32768, 32767);

  FilterArray coef_a{}, coef_b{};
  for (int k = 0; k < n; ++k) {
    coef_a[k] = coefficient(random);
    coef_b[k] = coefficient(random) * 1e-3;
  }
  FilterArray pair_a{}, pair_b{}, single_a{}, single_b{};
  // 3n + 7 steps wrap the write position three times and then go seven steps further.
  for (int step = 0; step < 3 * n + 7; ++step) {
    const double x_a = sample(random) + 0.25 * (step % 4);
    const double x_b = sample(random) * 0.731;
    const FirPairOutput out = fir_step_pair(coef_a, pair_a, x_a, coef_b, pair_b, x_b, n);
    const double a = fir_step(coef_a, single_a, n, x_a);
    const double b = fir_step(coef_b, single_b, n, x_b);
    // memcmp demands that the outputs agree to the bit, including the sign of a zero.
    ASSERT_EQ(std::memcmp(&out.a, &a, sizeof a), 0) << "step " << step;
    ASSERT_EQ(std::memcmp(&out.b, &b, sizeof b), 0) << "step " << step;
  }
  EXPECT_TRUE(same_bits(pair_a, single_a));
  EXPECT_TRUE(same_bits(pair_b, single_b));
}

INSTANTIATE_TEST_SUITE_P(Lengths, FirPairTest, ::testing::Values(2, 3, 41, 100, 1000));

TEST(FirPairFallbackTest, LinesAtDifferentPositionsStepOneByOne) {
  FilterArray coef{};
  for (int k = 0; k < 5; ++k) coef[k] = k + 1;
  FilterArray a{}, b{}, single_a{}, single_b{};
  // a takes one step before the loop, so its write position stays one ahead of b's, while single_a
  // mirrors a.
  fir_step(coef, a, 5, 9.0);  // a is one step ahead of b
  fir_step(coef, single_a, 5, 9.0);
  for (int step = 0; step < 12; ++step) {
    // a gets step and b gets -step, so the two outputs differ and a mix-up between the lines would
    // show.
    const FirPairOutput out = fir_step_pair(coef, a, step, coef, b, -step, 5);
    EXPECT_EQ(out.a, fir_step(coef, single_a, 5, step));
    EXPECT_EQ(out.b, fir_step(coef, single_b, 5, -step));
  }
  EXPECT_TRUE(same_bits(a, single_a));
  EXPECT_TRUE(same_bits(b, single_b));
}

}  // namespace
}  // namespace zerbin
