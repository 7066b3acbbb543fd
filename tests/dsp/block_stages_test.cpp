// The block path's pure stages alone, each against the sample-by-sample
// form it stands for (fir_step on every input, the decimating counter as
// the frame loop counts), on every instruction set the processor runs:
// outputs and delay lines must be the same to the bit.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/decimating_fir_pair.h"
#include "dsp/dspfil.h"
#include "dsp/fir_block.h"
#include "dsp/sideband_detector.h"

namespace zerbin {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(const FilterArray& a, const FilterArray& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

const SimdLevel kLevels[] = {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512};

// Random coefficients of mixed size, so that any other order of the
// products or any other history than fir_step's shows in the outputs.
FilterArray random_coefficients(std::int32_t n, std::mt19937& random) {
  std::uniform_real_distribution<double> value(-0.5, 0.5);
  FilterArray coef{};
  for (std::int32_t k = 0; k < n; ++k) coef[k] = value(random) * (k % 3 == 0 ? 7.0 : 1.0);
  return coef;
}

// Whole numbers (as the receiver's filters give them) and a few halves.
std::vector<double> random_inputs(std::size_t count, std::mt19937& random) {
  std::uniform_int_distribution<int> value(-40000, 40000);
  std::vector<double> x(count);
  for (std::size_t t = 0; t < count; ++t) x[t] = value(random) * (t % 17 == 0 ? 0.5 : 1.0);
  return x;
}

// A delay line whose write position and contents come from `before`
// earlier inputs.
FilterArray line_after(const FilterArray& coef, std::int32_t n, std::int32_t before,
                       std::mt19937& random) {
  FilterArray line{};
  for (double x : random_inputs(static_cast<std::size_t>(before), random)) {
    fir_step(coef, line, n, x);
  }
  return line;
}

std::string level_name(SimdLevel level) { return simd_level_name(level); }

// ---------------------------------------------------------------------------
// FirBlock: a block of inputs through one filter and back into its ring.

struct FirBlockCase {
  std::int32_t before;  // inputs before the block: the ring's write position
  std::int32_t m;       // the block's inputs
};

class FirBlockTest
    : public ::testing::TestWithParam<std::tuple<FirBlockCase, SimdLevel>> {};

TEST_P(FirBlockTest, EqualsFirStepOnEveryInput) {
  const auto [c, level] = GetParam();
  if (!simd_level_supported(level)) GTEST_SKIP() << level_name(level) << " not available";
  constexpr std::int32_t n = 41;
  std::mt19937 random(static_cast<unsigned>(c.before * 131 + c.m));
  const FilterArray coef = random_coefficients(n, random);
  FilterArray block_line = line_after(coef, n, c.before, random);
  FilterArray step_line = block_line;
  const std::vector<double> x = random_inputs(static_cast<std::size_t>(c.m), random);

  FirBlock<n> block(coef, block_line);
  block.load();
  std::copy(x.begin(), x.end(), block.inputs());
  std::vector<double> out(static_cast<std::size_t>(c.m));
  block.filter(fir_rows_for(level), c.m, out.data());
  const double last = block.last_output(c.m);
  block.store(c.m);

  for (std::int32_t t = 0; t < c.m; ++t) {
    const double expected = fir_step(coef, step_line, n, x[static_cast<std::size_t>(t)]);
    ASSERT_TRUE(same_bits(out[static_cast<std::size_t>(t)], expected)) << "output " << t;
  }
  EXPECT_TRUE(same_bits(last, out.back()));
  EXPECT_TRUE(same_bits(block_line, step_line)) << "delay line";
}

// Blocks shorter than the filter, exactly as long, longer, the longest;
// rings written from slot 0, from the middle, and from the last slot.
INSTANTIATE_TEST_SUITE_P(
    Table, FirBlockTest,
    ::testing::Combine(::testing::Values(FirBlockCase{0, 1}, FirBlockCase{0, 40},
                                         FirBlockCase{17, 41}, FirBlockCase{40, 42},
                                         FirBlockCase{40, 7}, FirBlockCase{100, 1024},
                                         FirBlockCase{3, 999}),
                       ::testing::ValuesIn(kLevels)),
    [](const auto& info) {
      const FirBlockCase c = std::get<0>(info.param);
      return "before" + std::to_string(c.before) + "_m" + std::to_string(c.m) + "_" +
             level_name(std::get<1>(info.param));
    });

// ---------------------------------------------------------------------------
// DecimatingFirPair: the channel filter with its counter.

struct DecimationCase {
  const char* name;
  std::int32_t limit;  // D - 1
  std::int32_t count;  // the counter before the first block
  std::vector<std::int32_t> blocks;
  bool in_place;  // inputs written into the stage's own slots
};

class DecimatingFirPairTest
    : public ::testing::TestWithParam<std::tuple<DecimationCase, SimdLevel>> {};

TEST_P(DecimatingFirPairTest, KeepsTheOutputsTheCounterPicks) {
  const auto& [c, level] = GetParam();
  if (!simd_level_supported(level)) GTEST_SKIP() << level_name(level) << " not available";
  constexpr std::int32_t n = 100;
  std::mt19937 random(static_cast<unsigned>(c.limit * 977 + c.count));
  const FilterArray coef_i = random_coefficients(n, random);
  const FilterArray coef_q = random_coefficients(n, random);
  FilterArray line_i = line_after(coef_i, n, 57, random);
  FilterArray line_q = line_after(coef_q, n, 57, random);
  FilterArray step_i = line_i, step_q = line_q;
  std::int32_t count = c.count;
  std::int32_t step_count = c.count;
  DecimatingFirPair<n> stage(coef_i, line_i, coef_q, line_q, count);
  stage.use(fir_rows_for(level));

  for (std::size_t b = 0; b < c.blocks.size(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    const std::int32_t m = c.blocks[b];
    const std::vector<double> x_i = random_inputs(static_cast<std::size_t>(m), random);
    const std::vector<double> x_q = random_inputs(static_cast<std::size_t>(m), random);
    IqBlock in{x_i.data(), x_q.data(), m};
    if (c.in_place) {
      std::copy(x_i.begin(), x_i.end(), stage.inputs_i());
      std::copy(x_q.begin(), x_q.end(), stage.inputs_q());
      in = {stage.inputs_i(), stage.inputs_q(), m};
    }
    const DecimatedBlock out = stage.process(in, c.limit);

    // The frame loop's way: both filters on every input; the counter.
    std::vector<double> kept_i, kept_q;
    double last_i = 0.0, last_q = 0.0;
    for (std::int32_t t = 0; t < m; ++t) {
      step_count = step_count + 1;
      last_i = fir_step(coef_i, step_i, n, x_i[static_cast<std::size_t>(t)]);
      last_q = fir_step(coef_q, step_q, n, x_q[static_cast<std::size_t>(t)]);
      if (step_count > c.limit) {
        step_count = 0;
        kept_i.push_back(last_i);
        kept_q.push_back(last_q);
      }
    }
    ASSERT_EQ(out.kept.count, static_cast<std::int32_t>(kept_i.size()));
    for (std::size_t t = 0; t < kept_i.size(); ++t) {
      ASSERT_TRUE(same_bits(out.kept.i[t], kept_i[t])) << "kept output " << t << ", I";
      ASSERT_TRUE(same_bits(out.kept.q[t], kept_q[t])) << "kept output " << t << ", Q";
    }
    EXPECT_TRUE(same_bits(out.last_i, last_i));
    EXPECT_TRUE(same_bits(out.last_q, last_q));
    EXPECT_EQ(count, step_count);
    EXPECT_TRUE(same_bits(line_i, step_i)) << "I delay line";
    EXPECT_TRUE(same_bits(line_q, step_q)) << "Q delay line";
  }
}

// Every decimation the receiver's rates give (1 to 6) and the largest the
// stage takes; counters part-way through a group, at its end, and beyond
// the limit (a rate changed under it); blocks that keep nothing, a single
// input, and ragged lengths that carry the counter over.
const DecimationCase kDecimationCases[] = {
    {"d1", 0, 0, {1024, 1, 7}, true},
    {"d2_partway", 1, 1, {5, 1024, 3}, true},
    {"d4", 3, 0, {1000, 1, 1, 1, 1, 6}, false},
    {"d4_counter_beyond_limit", 3, 9, {3, 10}, true},
    {"d5_nothing_kept", 4, 0, {2, 2, 1, 1024}, true},
    {"d6", 5, 2, {1024, 1024, 1023, 17}, true},
    {"d6_copied", 5, 5, {999, 6, 1}, false},
    {"d16", 15, 7, {1024, 15, 16, 1}, true},
    {"negative_limit_keeps_all", -1, 0, {9, 1024}, true},
};

INSTANTIATE_TEST_SUITE_P(Table, DecimatingFirPairTest,
                         ::testing::Combine(::testing::ValuesIn(kDecimationCases),
                                            ::testing::ValuesIn(kLevels)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  level_name(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// The sideband detectors.

struct SidebandCase {
  std::int32_t sign;
  double i, q;
  std::int32_t expected;
};

// I - Q for the upper sideband, I + Q for the lower, halves to even, and
// the 32-bit range's ends for sums beyond it.
TEST(SsbDetectorTest, CombinesTheBranchesWithTheSidebandsSign) {
  const SidebandCase cases[] = {
      {-1, 3000.0, 1000.0, 2000},     {1, 3000.0, 1000.0, 4000},
      {-1, -7.0, -7.0, 0},            {1, -7.0, -7.0, -14},
      {-1, 2.5, 0.0, 2},              {1, 3.5, 0.0, 4},
      {1, 2e9, 2e9, 2147483647},      {-1, -2e9, 2e9, -2147483647 - 1},
  };
  for (const SidebandCase& c : cases) {
    SCOPED_TRACE("sign " + std::to_string(c.sign) + " I " + std::to_string(c.i) + " Q " +
                 std::to_string(c.q));
    std::int32_t out = 0;
    SsbDetector().process(c.sign, {&c.i, &c.q, 1}, &out);
    EXPECT_EQ(out, c.expected);
  }
}

class CwDetectorTest : public ::testing::TestWithParam<std::tuple<std::int32_t, SimdLevel>> {};

// The SSB sample through the CW filter, one fir_step per sample; the
// filter's ring carries over between blocks.
TEST_P(CwDetectorTest, FiltersTheSidebandSample) {
  const auto [sign, level] = GetParam();
  if (!simd_level_supported(level)) GTEST_SKIP() << level_name(level) << " not available";
  constexpr std::int32_t n = 200;
  std::mt19937 random(static_cast<unsigned>(sign + 5));
  const FilterArray coef = random_coefficients(n, random);
  FilterArray line = line_after(coef, n, 123, random);
  FilterArray step_line = line;
  CwDetector<n> detector(coef, line);
  detector.use(fir_rows_for(level));
  for (const std::int32_t m : {171, 1, 0, 1024, 5}) {
    SCOPED_TRACE("block of " + std::to_string(m));
    const std::vector<double> i = random_inputs(static_cast<std::size_t>(m), random);
    const std::vector<double> q = random_inputs(static_cast<std::size_t>(m), random);
    std::vector<std::int32_t> out(static_cast<std::size_t>(m) + 1, 12345);
    detector.process(sign, {i.data(), q.data(), m}, out.data());
    for (std::size_t t = 0; t < static_cast<std::size_t>(m); ++t) {
      const double y = sideband_sample(sign, i[t], q[t]);
      ASSERT_EQ(out[t], round_to_int(fir_step(coef, step_line, n, y))) << "sample " << t;
    }
    EXPECT_EQ(out[static_cast<std::size_t>(m)], 12345) << "written beyond the block";
    EXPECT_TRUE(same_bits(line, step_line)) << "CW delay line";
  }
}

INSTANTIATE_TEST_SUITE_P(Sidebands, CwDetectorTest,
                         ::testing::Combine(::testing::Values(-1, 1),
                                            ::testing::ValuesIn(kLevels)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) < 0 ? "upper" : "lower") +
                                  "_" + level_name(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace zerbin
