// The full I/Q correction's stage alone: off it hands the block on as it
// came; switched on it goes over from the frames before without a gap;
// correcting continuously it starts from the taps switched on and goes
// back to them.

#include "receiver/iq_correction_stage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace zerbin {
namespace {

struct Signal {
  std::vector<double> i, q;
};

Signal random_signal(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(-32768, 32767);
  Signal s{std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t t = 0; t < n; ++t) s.i[t] = value(random), s.q[t] = value(random);
  return s;
}

// Blocks of `block` frames through the stage; `before(start)` runs before
// the block at `start` goes in.
template <class Before>
Signal through(IqCorrectionStage& stage, const Signal& in, std::int32_t block, Before before) {
  Signal out{std::vector<double>(in.i.size()), std::vector<double>(in.i.size())};
  for (std::size_t s = 0; s < in.i.size(); s += block) {
    before(s);
    const auto m = static_cast<std::int32_t>(std::min<std::size_t>(block, in.i.size() - s));
    const IqBlock b = stage.process({&in.i[s], &in.q[s], m});
    std::memcpy(&out.i[s], b.i, sizeof(double) * m);
    std::memcpy(&out.q[s], b.q, sizeof(double) * m);
  }
  return out;
}

TEST(IqCorrectionStageTest, OffHandsTheBlockOnAsItCame) {
  const Signal in = random_signal(3000, 1);
  IqCorrectionStage stage;
  // Off from the start, and off again after correcting continuously.
  for (int round = 0; round < 2; ++round) {
    const IqBlock b = stage.process({in.i.data(), in.q.data(), 700});
    EXPECT_EQ(b.i, in.i.data());
    EXPECT_EQ(b.q, in.q.data());
    EXPECT_EQ(b.count, 700);
    stage.correct_continuously(48000);
    stage.process({in.i.data(), in.q.data(), 700});
    stage.stop_correcting_continuously();
  }
  EXPECT_FALSE(stage.on());
}

// Switched on with no correction, the stage passes the signal D frames
// late: the first frames after the switch are the last ones before it, not
// silence. Both switching on mid-stream and on a block of any length.
TEST(IqCorrectionStageTest, SwitchingOnGoesOverWithoutAGap) {
  const Signal in = random_signal(5 * kBlockFrames, 2);
  for (const std::int32_t block : {7, 64, kBlockFrames}) {
    for (const bool continuous : {false, true}) {
      IqCorrectionStage stage;
      // The first block boundary with a full history behind it.
      const std::size_t at = (kIqCorrectionTaps + block - 1) / block * block;
      const Signal out = through(stage, in, block, [&](std::size_t s) {
        if (s != at) return;
        if (continuous) stage.correct_continuously(48000);
        else stage.switch_on(IqCorrectionTaps{});
      });
      for (std::size_t t = at; t < at + kIqCorrectionTaps; ++t) {
        ASSERT_EQ(out.i[t], in.i[t - kIqCorrectionCentre]) << "block " << block << " frame " << t;
        ASSERT_EQ(out.q[t], in.q[t - kIqCorrectionCentre]) << "block " << block << " frame " << t;
      }
    }
  }
}

// What was switched is taken over at the start of the next block.
void take_over(IqCorrectionStage& stage) {
  const double i = 0, q = 0;
  stage.process({&i, &q, 1});
}

TEST(IqCorrectionStageTest, CorrectingContinuouslyStartsFromTheTapsSwitchedOnAndGoesBack) {
  IqCorrectionTaps fitted;
  fitted.re[kIqCorrectionCentre] = -0.05;
  fitted.im[kIqCorrectionCentre + 1] = 0.01;
  IqCorrectionStage stage;
  stage.switch_on(fitted);
  stage.correct_continuously(16000);
  EXPECT_TRUE(stage.continuous());
  take_over(stage);
  EXPECT_EQ(stage.taps(), fitted);
  // A fitted correction switched meanwhile waits for the end of the
  // continuous one.
  IqCorrectionTaps other;
  other.re[kIqCorrectionCentre] = 0.02;
  stage.switch_on(other);
  take_over(stage);
  EXPECT_EQ(stage.taps(), fitted);
  stage.stop_correcting_continuously();
  take_over(stage);
  EXPECT_EQ(stage.taps(), other);
  EXPECT_TRUE(stage.on());
  stage.switch_off();
  stage.correct_continuously(16000);
  take_over(stage);
  EXPECT_EQ(stage.taps(), IqCorrectionTaps{});
}

// Switches that follow each other before a block takes them over: the
// newest wins, and a start of continuous correction is not lost under a
// later switch.
TEST(IqCorrectionStageTest, SwitchesBetweenTwoBlocksEndAsTheLastOneLeftThem) {
  IqCorrectionTaps fitted;
  fitted.re[kIqCorrectionCentre] = -0.05;
  IqCorrectionStage stage;
  stage.switch_on(fitted);
  stage.correct_continuously(16000);
  take_over(stage);
  // Stopped and started again at once: the estimate starts afresh from
  // the taps switched on now.
  IqCorrectionTaps other;
  other.re[kIqCorrectionCentre] = 0.03;
  stage.stop_correcting_continuously();
  stage.switch_on(other);
  stage.correct_continuously(16000);
  take_over(stage);
  EXPECT_EQ(stage.taps(), other);
  // On and off again before a block: off.
  stage.stop_correcting_continuously();
  stage.switch_off();
  stage.switch_on(fitted);
  stage.switch_off();
  take_over(stage);
  EXPECT_FALSE(stage.on());
  EXPECT_EQ(stage.taps(), IqCorrectionTaps{});
}

}  // namespace
}  // namespace zerbin
