// The skimmer allocates nothing once set up: a band where signals start,
// decode, end and are found again makes no call of operator new inside
// process(), take_events() or finish(). This program replaces the global
// operator new to count the calls.

#include <gtest/gtest.h>


#include "receiver/cw_skimmer.h"
#include "tests/support/allocation_count.h"
#include "tests/skim/cw_corpus.h"

namespace zerbin::corpus {
namespace {

TEST(SkimAllocation, NothingAllocatedAfterSetUp) {
  // Two senders, one of them stopping early so that its signal ends
  // (15 s quiet) while the other goes on.
  Band band;
  band.seconds = 30.0;
  CwSignal a;
  a.text = "CQ CQ DE DL1ABC DL1ABC K";
  a.wpm = 25.0;
  a.offset_hz = -4000.0;
  CwSignal b = a;
  b.text = ragchew_text(0);
  b.offset_hz = 6000.0;
  b.wpm = 20.0;
  band.senders = {a, b};
  const std::vector<std::complex<float>> samples = make_band(band);

  CwSkimmer skimmer;
  ASSERT_TRUE(skimmer.set_up(band.rate));
  std::vector<SkimEvent> events(CwSkimmer::kMaxEvents);
  int texts = 0;
  int ended = 0;
  const std::size_t block = 6000;
  for (std::size_t start = 0; start < samples.size(); start += block) {
    test::count_allocations(true);
    skimmer.process(samples.data() + start, static_cast<std::int64_t>(std::min(block, samples.size() - start)));
    const int n = skimmer.take_events(events.data(), static_cast<int>(events.size()));
    test::count_allocations(false);
    for (int k = 0; k < n; ++k) {
      texts += events[static_cast<std::size_t>(k)].kind == SkimEvent::Kind::kText;
      ended += events[static_cast<std::size_t>(k)].kind == SkimEvent::Kind::kEnded;
    }
  }
  test::count_allocations(true);
  skimmer.finish();
  test::count_allocations(false);
  EXPECT_EQ(test::counted_allocations(), 0);
  EXPECT_GT(texts, 40);  // it did decode
  EXPECT_GE(ended, 1);   // and a signal ended on the way
}

}  // namespace
}  // namespace zerbin::corpus
