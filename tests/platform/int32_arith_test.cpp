// The receiver's 32-bit arithmetic: sums and products wrap modulo 2^32, and
// a double becomes an integer by rounding half to even, saturating at the
// range's ends, NaN giving 0 (never an undefined conversion).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/numtext/int32_arith.h"
#include "platform/numtext/round_half_even.h"

namespace zerbin {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(Int32Arith, RoundToIntHalvesToEvenAndSaturates) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct { double x; std::int32_t expected; } cases[] = {
      {0.5, 0},           {1.5, 2},           {2.5, 2},           {-0.5, 0},
      {-1.5, -2},         {-2.6, -3},         {2147483646.5, 2147483646},
      {2147483647.4, kMax}, {2147483647.6, kMax}, {1e300, kMax},  {inf, kMax},
      {-2147483648.5, kMin}, {-2147483649.0, kMin}, {-1e300, kMin}, {-inf, kMin},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(round_to_int(c.x), c.expected) << c.x;
}

TEST(Int32Arith, SumsAndProductsWrapModulo2To32) {
  EXPECT_EQ(wrapping_add(kMax, 1), kMin);
  EXPECT_EQ(wrapping_add(kMin, -1), kMax);
  EXPECT_EQ(wrapping_sub(kMax, kMin), -1);
  EXPECT_EQ(wrapping_sub(kMin, 1), kMax);
  EXPECT_EQ(wrapping_sub(700, kMin), -2147482948);
  EXPECT_EQ(wrapping_mul_low_bits(16000, 134218), 2147488000u);
  EXPECT_EQ(wrapping_mul_low_bits(-1, 1), 4294967295u);
}

}  // namespace
}  // namespace zerbin
