// The block FIR kernel on every instruction set the processor runs: each
// output must be, to the bit, what fir_step gives after the same inputs,
// including the rounding of halves and the outputs that do not fill a
// whole register.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/dspfil.h"
#include "dsp/fir_rows.h"
#include "platform/numtext/round_half_even.h"

namespace zerbin {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Coefficients of magnitudes from 1 up to 2^40: the sums grow far beyond
// 2^53, where every addition rounds, so any other order of additions (or a
// fused multiply-add) changes the whole-number outputs, not only bits that
// the final rounding would hide.
void fill_wide_coefficients(FilterArray& coef, std::int32_t n, std::mt19937& random) {
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(0, 40);
  for (std::int32_t k = 0; k < n; ++k) coef[k] = std::ldexp(mantissa(random), exponent(random));
}

struct RowsCase {
  SimdLevel level;
  std::int32_t n;
  std::int32_t outputs;
};

std::string Name(const ::testing::TestParamInfo<RowsCase>& info) {
  return std::string(simd_level_name(info.param.level)) + "_n" + std::to_string(info.param.n) +
         "_out" + std::to_string(info.param.outputs);
}

class FirRowsTest : public ::testing::TestWithParam<RowsCase> {
 protected:
  void SetUp() override {
    if (!simd_level_supported(GetParam().level)) {
      GTEST_SKIP() << "this processor has no " << simd_level_name(GetParam().level);
    }
  }
};

// A linear history read with offsets n-1-k: output o is the filter after
// input n-1+o, as fir_step leaves it.
TEST_P(FirRowsTest, LinearHistoryMatchesFirStep) {
  const RowsCase c = GetParam();
  std::mt19937 random(static_cast<unsigned>(c.n * 7919 + c.outputs));
  std::uniform_int_distribution<int> sample(-32768, 32767);

  FilterArray coef{};
  fill_wide_coefficients(coef, c.n, random);
  std::vector<double> history(static_cast<std::size_t>(c.n - 1 + c.outputs));
  for (double& x : history) x = sample(random) * 0.37;
  std::vector<std::int32_t> offset(static_cast<std::size_t>(c.n));
  for (std::int32_t k = 0; k < c.n; ++k) offset[k] = c.n - 1 - k;

  std::vector<double> out(static_cast<std::size_t>(c.outputs), -1.0);
  fir_rows_for(c.level)(coef.data(), c.n, history.data(), offset.data(), c.outputs, out.data());

  FilterArray line{};
  for (std::size_t t = 0; t < history.size(); ++t) {
    const double expected = fir_step(coef, line, c.n, history[t]);
    const std::int64_t o = static_cast<std::int64_t>(t) - (c.n - 1);
    if (o >= 0) ASSERT_TRUE(same_bits(out[o], expected)) << "output " << o;
  }
}

// Every D-th output from a history laid out in D rows, as the decimating
// signal path reads it.
TEST_P(FirRowsTest, RowsOfADecimatedHistoryMatchFirStep) {
  const RowsCase c = GetParam();
  constexpr std::int32_t kDecimation = 6;
  constexpr std::int32_t kFirst = 4;  // the first output comes after input n-1+4
  std::mt19937 random(static_cast<unsigned>(c.n + c.outputs));
  std::uniform_int_distribution<int> sample(-32768, 32767);

  FilterArray coef{};
  fill_wide_coefficients(coef, c.n, random);
  const std::int32_t length = c.n - 1 + kFirst + kDecimation * c.outputs;
  std::vector<double> history(static_cast<std::size_t>(length));
  for (double& x : history) x = sample(random);
  const std::int32_t columns = (length + kDecimation - 1) / kDecimation;
  std::vector<double> rows(static_cast<std::size_t>(columns * kDecimation), 0.0);
  for (std::int32_t t = 0; t < length; ++t) {
    rows[(t % kDecimation) * columns + t / kDecimation] = history[t];
  }
  std::vector<std::int32_t> offset(static_cast<std::size_t>(c.n));
  for (std::int32_t k = 0; k < c.n; ++k) {
    const std::int32_t t = c.n - 1 + kFirst - k;
    offset[k] = (t % kDecimation) * columns + t / kDecimation;
  }

  std::vector<double> out(static_cast<std::size_t>(c.outputs), -1.0);
  fir_rows_for(c.level)(coef.data(), c.n, rows.data(), offset.data(), c.outputs, out.data());

  FilterArray line{};
  for (std::int32_t t = 0; t < length; ++t) {
    const double expected = fir_step(coef, line, c.n, history[t]);
    const std::int32_t after = t - (c.n - 1 + kFirst);
    const std::int32_t o = after / kDecimation;
    if (after >= 0 && after % kDecimation == 0 && o < c.outputs) {
      ASSERT_TRUE(same_bits(out[o], expected)) << "output " << o;
    }
  }
}

std::vector<RowsCase> rows_cases() {
  std::vector<RowsCase> cases;
  for (SimdLevel level : {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512}) {
    // Output counts below one register, between registers, and several
    // groups of four registers with a ragged end.
    for (std::int32_t n : {2, 41, 100, 200, 1000}) {
      for (std::int32_t outputs : {1, 3, 9, 33, 171}) cases.push_back({level, n, outputs});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Levels, FirRowsTest, ::testing::ValuesIn(rows_cases()), Name);

// With the coefficient 1 the output is the input rounded: halves go to the
// even neighbour in every lane and in the scalar rest, signed zeros,
// infinities and NaN come out as nearbyint gives them.
class FirRowsRoundingTest : public ::testing::TestWithParam<SimdLevel> {};

TEST_P(FirRowsRoundingTest, RoundsAsNearbyint) {
  if (!simd_level_supported(GetParam())) GTEST_SKIP() << "this processor has no " << simd_level_name(GetParam());
  const double big = 4503599627370496.0;  // 2^52
  const std::vector<double> inputs = {
      0.5,        1.5,        2.5,        -0.5,       -1.5,       -2.5,      0.49999999999999994,
      -0.0,       0.0,        -0.4,       1e-310,     -1e-310,    big - 0.5, big - 1.5,
      -big + 0.5, big,        big + 1.0,  2 * big,    32767.5,    -32768.5,  1e300,
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(), 65535.5, 7.5, -7.5, 123456.49999999999};
  const double one = 1.0;
  const std::int32_t offset = 0;
  std::vector<double> out(inputs.size());
  // n = 1: a one-tap filter, each output its own input times 1.
  fir_rows_for(GetParam())(&one, 1, inputs.data(), &offset,
                           static_cast<std::int32_t>(inputs.size()), out.data());
  for (std::size_t j = 0; j < inputs.size(); ++j) {
    const double expected = std::nearbyint(0.0 + 1.0 * inputs[j]);
    ASSERT_TRUE(same_bits(out[j], expected) || (std::isnan(out[j]) && std::isnan(expected)))
        << inputs[j] << " gave " << out[j];
    const double inline_rounded = round_half_even_inline(inputs[j]);
    ASSERT_TRUE(same_bits(inline_rounded, std::nearbyint(inputs[j])) ||
                (std::isnan(inline_rounded) && std::isnan(inputs[j])))
        << inputs[j];
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, FirRowsRoundingTest,
                         ::testing::Values(SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512),
                         [](const ::testing::TestParamInfo<SimdLevel>& info) {
                           return std::string(simd_level_name(info.param));
                         });

TEST(SimdLevelTest, BestIsSupportedAndThePlainSetAlwaysIs) {
  EXPECT_TRUE(simd_level_supported(SimdLevel::kSse2));
  EXPECT_TRUE(simd_level_supported(simd_level_best()));
}

}  // namespace
}  // namespace zerbin
