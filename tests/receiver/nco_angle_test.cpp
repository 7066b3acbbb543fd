// The oscillator's angle, formed as phase * 6.28 first and divided by
// 4294967295 second, each step rounded to the nearest double: checked to
// the bit against the same two roundings done here in exact integer
// arithmetic. Dividing first (6.28 / 4294967295 as one factor) gives
// another last bit for about one phase in three.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "receiver/nco.h"

namespace zerbin {
namespace {

using u128 = unsigned __int128;

int bit_length(u128 n) {
  int bits = 0;
  while (n != 0) {
    n >>= 1;
    ++bits;
  }
  return bits;
}

// A finite positive double as m * 2^e with a whole m below 2^53.
void split(double x, std::uint64_t& m, int& e) {
  int exponent = 0;
  const double fraction = std::frexp(x, &exponent);  // [0.5, 1)
  m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  e = exponent - 53;
}

// The double nearest to (q + r) * 2^e, where q is a whole number and
// 0 <= r < 1 is known only as zero or not (rest_nonzero); ties go to the
// even neighbour.
double round_to_double(u128 q, bool rest_nonzero, int e) {
  const int excess = bit_length(q) - 53;
  if (excess <= 0) {
    // q fits in a double: only the product, whose rest is zero, gets here.
    return std::ldexp(static_cast<double>(static_cast<std::uint64_t>(q)), e);
  }
  const u128 unit = u128{1} << excess;
  const u128 low = q & (unit - 1);
  const u128 half = unit >> 1;
  u128 kept = q >> excess;
  const bool up = low > half || (low == half && (rest_nonzero || (kept & 1) != 0));
  if (up) ++kept;
  return std::ldexp(static_cast<double>(static_cast<std::uint64_t>(kept)), e + excess);
}

// round(round(phase * 6.28) / 4294967295), 6.28 being the double the
// program holds, by integer arithmetic only.
double exact_angle(std::uint32_t phase) {
  if (phase == 0) return 0.0;
  std::uint64_t m = 0;
  int e = 0;
  split(kNcoTurn, m, e);
  const double product = round_to_double(u128{phase} * m, false, e);
  split(product, m, e);
  // m * 2^e / D with 64 more bits of quotient than m has over D.
  const u128 divisor = 4294967295u;
  const u128 scaled = u128{m} << 64;
  return round_to_double(scaled / divisor, scaled % divisor != 0, e - 64);
}

std::vector<std::uint32_t> phases() {
  std::vector<std::uint32_t> table = {1u,          2u,          3u,          7u,
                                      1000u,       65535u,      65536u,      123456789u,
                                      2147483647u, 2147483648u, 3000000000u, 4294967294u,
                                      4294967295u};
  std::uint32_t x = 2463534242u;  // xorshift: phases all over the range
  for (int k = 0; k < 3000; ++k) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    table.push_back(x);
  }
  return table;
}

TEST(NcoAngle, IsThePhaseTimesTheTurnThenDividedEachRoundedOnce) {
  int differs_if_divided_first = 0;
  for (const std::uint32_t phase : phases()) {
    const double expected = exact_angle(phase);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(nco_angle_of(phase)),
              std::bit_cast<std::uint64_t>(expected))
        << "phase " << phase;
    const double divided_first = static_cast<double>(phase) * (kNcoTurn / kNcoPhaseRange);
    differs_if_divided_first += divided_first != expected;
  }
  // The table tells the two orders apart, so the check above has teeth.
  EXPECT_GT(differs_if_divided_first, 100);
}

}  // namespace
}  // namespace zerbin
