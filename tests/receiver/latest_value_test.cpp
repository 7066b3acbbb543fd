// Values handed from the window's thread to the block path: the reader
// always sees a whole value, never an older one after a newer, and the
// newest once the writer stops; the I/Q correction switched from the
// caller's side takes effect at the next block as if switched there.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <thread>
#include <vector>

#include "receiver/iq_correction_stage.h"
#include "receiver/latest_value.h"

namespace zerbin {
namespace {

struct Marked {
  std::array<std::int64_t, 64> words{};
};

TEST(LatestValueTest, ReaderOnAnotherThreadSeesWholeValuesNewestLast) {
  constexpr std::int64_t kValues = 20000;
  LatestValue<Marked> value;
  std::thread writer([&value] {
    for (std::int64_t n = 1; n <= kValues; ++n) {
      value.back().words.fill(n);
      value.publish();
    }
  });
  std::int64_t last = 0;
  std::int64_t torn = 0, backwards = 0;
  const auto check = [&] {
    const Marked& m = value.front();
    for (std::int64_t w : m.words) torn += w != m.words[0];
    backwards += m.words[0] < last;
    last = m.words[0];
  };
  while (last < kValues) {
    if (value.take()) check();
  }
  writer.join();
  EXPECT_FALSE(value.take());  // nothing new since the newest
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(last, kValues);
}

IqCorrectionTaps taps_scaled(double s) {
  IqCorrectionTaps t;
  for (std::int32_t k = 0; k < kIqCorrectionTaps; ++k) {
    t.re[k] = s * 0.01 * (k % 7 - 3);
    t.im[k] = s * 0.005 * (k % 5 - 2);
  }
  return t;
}

// A block of frames that differ from block to block.
struct Frames {
  std::array<double, 256> i{}, q{};
  explicit Frames(int block) {
    for (std::size_t k = 0; k < i.size(); ++k) {
      i[k] = static_cast<double>((block * 256 + k) % 97) - 48.0;
      q[k] = static_cast<double>((block * 256 + k * 3) % 89) - 44.0;
    }
  }
  IqBlock block() const { return {i.data(), q.data(), static_cast<std::int32_t>(i.size())}; }
};

std::vector<double> outputs(const IqBlock& b) {
  std::vector<double> v(b.i, b.i + b.count);
  v.insert(v.end(), b.q, b.q + b.count);
  return v;
}

// The stage after a first block corrected with taps A, then switches made
// before the second block: the second block's output against an
// IqCorrector driven by hand. Off, the correction's history still follows
// the input, so switched on again it goes on from the frames before.
TEST(IqCorrectionStageTest, SwitchesTakeEffectAtTheNextBlockAsIfMadeThere) {
  enum class Expect { kPassThrough, kContinuingWithB };
  struct Case {
    const char* name;
    std::vector<int> switches;  // 0 off, 1 on with A, 2 on with B
    bool on;
    Expect expect;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, true, Expect::kContinuingWithB},  // (A == B below: scaled 1)
      {"off", {0}, false, Expect::kPassThrough},
      {"other taps", {2}, true, Expect::kContinuingWithB},
      {"off then on", {0, 2}, true, Expect::kContinuingWithB},
      {"on, off, on", {1, 0, 2}, true, Expect::kContinuingWithB},
      {"B then off", {2, 0}, false, Expect::kPassThrough},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IqCorrectionTaps a = taps_scaled(1.0);
    const IqCorrectionTaps b = c.switches.empty() ? a : taps_scaled(-2.0);
    IqCorrectionStage stage;
    stage.switch_on(a);
    const Frames first(0), second(1);
    stage.process(first.block());
    for (int s : c.switches) {
      if (s == 0) stage.switch_off();
      else stage.switch_on(s == 1 ? a : b);
    }
    EXPECT_EQ(stage.on(), c.on);
    const std::vector<double> got = outputs(stage.process(second.block()));

    IqCorrector by_hand;
    std::array<double, 256> oi{}, oq{};
    if (c.expect == Expect::kContinuingWithB) {
      by_hand.set(a);
      by_hand.process(first.i.data(), first.q.data(), 256, oi.data(), oq.data());
    }
    by_hand.set(b);
    by_hand.process(second.i.data(), second.q.data(), 256, oi.data(), oq.data());
    const std::vector<double> want =
        c.expect == Expect::kPassThrough ? outputs(second.block())
                                         : outputs({oi.data(), oq.data(), 256});
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace zerbin
