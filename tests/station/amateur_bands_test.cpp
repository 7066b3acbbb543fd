// The band table: edges belong to their band, nothing between bands, every
// band's first-visit frequency inside it, the bands in order.

#include <gtest/gtest.h>

#include "receiver/amateur_bands.h"

namespace zerbin {
namespace {

TEST(AmateurBands, EdgesAndGaps) {
  struct Case {
    std::int64_t hz;
    const char* band;  // null: none
  };
  const Case cases[] = {
      {1809999, nullptr},    {1810000, "160 m"}, {2000000, "160 m"}, {2000001, nullptr},
      {7000000, "40 m"},     {7200000, "40 m"},  {7200001, nullptr}, {10125000, "30 m"},
      {14350000, "20 m"},    {14350001, nullptr}, {29700000, "10 m"}, {29700001, nullptr},
      {145000000, nullptr},
  };
  for (const Case& c : cases) {
    const AmateurBand* b = amateur_band_of(c.hz);
    if (c.band == nullptr) {
      EXPECT_EQ(b, nullptr) << c.hz;
    } else {
      ASSERT_NE(b, nullptr) << c.hz;
      EXPECT_EQ(b->name, c.band) << c.hz;
    }
  }
}

TEST(AmateurBands, FirstVisitInsideAndInOrder) {
  for (std::size_t i = 0; i < kAmateurBands.size(); ++i) {
    const AmateurBand& b = kAmateurBands[i];
    EXPECT_EQ(amateur_band_of(b.start_hz), &b) << b.name;
    if (i > 0) {
      EXPECT_LT(kAmateurBands[i - 1].high_hz, b.low_hz) << b.name;
    }
  }
}

}  // namespace
}  // namespace zerbin
