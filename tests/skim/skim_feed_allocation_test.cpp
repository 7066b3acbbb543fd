// Handing the input over to the skimmer's worker allocates nothing on the
// signal path's thread: neither while the ring has room nor when it is
// full and the frames are dropped. This program replaces the global
// operator new to count the calls (on this thread only).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "receiver/skim_feed.h"
#include "tests/support/allocation_count.h"

namespace zerbin {
namespace {

TEST(SkimFeedAllocation, HandingOverAllocatesNothing) {
  SkimFeed feed;
  ASSERT_TRUE(feed.start(48000, [](std::vector<SkimNote>&&) {}));
  // A usual buffer, then more at once than the ring holds.
  const std::int32_t sizes[] = {6000, 6000, 4096, 1,
                                static_cast<std::int32_t>(2 * SkimFeed::kBlocks) * SkimFeed::kBlockFrames};
  std::vector<std::uint8_t> frames(static_cast<std::size_t>(sizes[4]) * 4, 0x11);
  test::reset_counted_allocations();
  for (const std::int32_t n : sizes) {
    test::count_allocations(true);
    feed.input_frames(frames.data(), n);
    test::count_allocations(false);
  }
  EXPECT_EQ(test::counted_allocations(), 0);
  feed.stop();
}

}  // namespace
}  // namespace zerbin
