// The image rejection measured on the receiver's spectrum capture, and the
// trim search, on synthetic recordings whose imbalance is known: the
// rejection they should show is computed from the imbalance alone.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "receiver/iq_balance_monitor.h"
#include "receiver/trim_search.h"
#include "receiver_rig.h"
#include "tests/support/iq_imbalance.h"

namespace zerbin::test {
namespace {

// The receiver started at `rate` with the monitor on its capture.
class BalanceRig {
 public:
  explicit BalanceRig(int rate) {
    write_file("zerbin.ini",
               ini_text(with(default_settings(), "samplefrequenz", std::to_string(rate).c_str())));
    rig.rx.initsys();
    rig.rx.capture_tap = &monitor;
  }
  // Feeds whole buffers of the recording, as the sound card delivers them.
  void play(const std::vector<std::int16_t>& iq) {
    const std::size_t per_buffer = 2 * static_cast<std::size_t>(rig.rx.state.sample_rate / 8);
    for (std::size_t s = 0; s + per_buffer <= iq.size(); s += per_buffer) {
      std::vector<std::uint8_t> bytes = sample_bytes(iq.data() + s, per_buffer);
      feed(rig.rx, bytes);
    }
  }
  // What the trim sliders' handlers do with these positions.
  void set_trim(TrimPositions p) {
    rig.rx.state.iq_gain = gain_at_position(p.gain);
    rig.rx.state.iq_delay = p.delay;
    rig.rx.design_trim_pair();
  }
  Rig rig;
  IqBalanceMonitor monitor{rig.rx.state};
};

struct BalanceCase {
  int rate;
  double gain_db;
  double skew_us;
};

std::string case_name(const ::testing::TestParamInfo<BalanceCase>& info) {
  // 0.5 -> "0p5", -2 -> "m2": names may hold only letters, digits and _.
  auto part = [](double v) {
    const int tenths = static_cast<int>(std::lround(std::abs(v) * 10));
    std::string s = std::to_string(tenths / 10);
    if (tenths % 10 != 0) s += "p" + std::to_string(tenths % 10);
    return (v < 0 ? "m" : "") + s;
  };
  return std::to_string(info.param.rate) + "Hz_gain" + part(info.param.gain_db) + "dB_skew" +
         part(info.param.skew_us) + "us";
}

class ImbalanceTable : public ::testing::WithParamInterface<BalanceCase>, public TempFolderTest {};

// Measured on one second of the live capture, the rejection matches the
// imbalance; the search then finds slider positions with which the live
// path itself shows at least 60 dB.
TEST_P(ImbalanceTable, MeasuresThenTrimsPastSixtyDb) {
  const BalanceCase c = GetParam();
  constexpr double kToneHz = 3000.0;
  const std::vector<std::int16_t> iq = imbalanced_iq(c.rate, 1.25, {{kToneHz, 0.3}}, c.gain_db, c.skew_us);
  BalanceRig rx(c.rate);
  rx.play(iq);

  const ImageMeasurement before = rx.monitor.latest();
  const double expected = expected_rejection_db(kToneHz, c.gain_db, c.skew_us);
  ASSERT_NE(before.status, ImageStatus::kNoSignal);
  EXPECT_NEAR(before.frequency_hz, kToneHz, 10.0);
  if (expected < 70.0) {
    EXPECT_EQ(before.status, ImageStatus::kMeasured);
    EXPECT_NEAR(before.rejection_db, expected, 1.5);
  } else {
    EXPECT_GE(before.rejection_db, 60.0);
  }

  const std::vector<std::int16_t> recent = rx.monitor.recent_frames();
  TrimEvaluator evaluator(c.rate, recent.data(), static_cast<std::int32_t>(recent.size() / 2));
  TrimSearch search(evaluator, {10000, 0});
  const TrimSearchResult& found = search.run_to_end();
  ASSERT_TRUE(found.usable);
  EXPECT_GE(found.after.rejection_db, 60.0);

  rx.set_trim(found.best);
  rx.play(iq);
  const ImageMeasurement after = rx.monitor.latest();
  EXPECT_GE(after.rejection_db, 60.0) << "gain " << found.best.gain << " delay " << found.best.delay;
  RecordProperty("rejection_before_db", std::to_string(before.rejection_db));
  RecordProperty("rejection_after_db", std::to_string(after.rejection_db));
  std::printf("[ figures  ] %s: expected %.1f dB, measured %.1f dB; trimmed to gain %d delay %d: "
              "%.1f dB live (%s), %d candidates\n",
              case_name({c, 0}).c_str(), expected, before.rejection_db, found.best.gain,
              found.best.delay, after.rejection_db,
              after.status == ImageStatus::kBelowNoise ? "image below noise" : "image measured",
              found.evaluations);
}

std::vector<BalanceCase> table() {
  std::vector<BalanceCase> cases;
  for (int rate : {48000, 16000}) {
    for (double gain : {0.0, 0.5, -0.5, 2.0, -2.0}) {
      for (double skew : {0.0, 2.0, -2.0, 10.0, -10.0}) cases.push_back({rate, gain, skew});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Synthetic, ImbalanceTable, ::testing::ValuesIn(table()), case_name);

class ImageEdgeCases : public TempFolderTest {};

TEST_F(ImageEdgeCases, NoSignalIsReportedAndTheSearchMovesNothing) {
  const std::vector<std::int16_t> iq = imbalanced_iq(48000, 1.0, {}, 1.0, 5.0);
  BalanceRig rx(48000);
  rx.play(iq);
  EXPECT_EQ(rx.monitor.latest().status, ImageStatus::kNoSignal);

  const std::vector<std::int16_t> recent = rx.monitor.recent_frames();
  TrimEvaluator evaluator(48000, recent.data(), static_cast<std::int32_t>(recent.size() / 2));
  TrimSearch search(evaluator, {9876, 12});
  const TrimSearchResult& found = search.run_to_end();
  EXPECT_FALSE(found.usable);
  EXPECT_EQ(found.best, (TrimPositions{9876, 12}));
}

TEST_F(ImageEdgeCases, AStrongSignalNearTheCentreAloneIsNotMeasured) {
  // 100 Hz from the centre: the signal and its image share the same bins.
  const std::vector<std::int16_t> iq = imbalanced_iq(48000, 1.0, {{100.0, 0.5}}, 1.0, 5.0);
  BalanceRig rx(48000);
  rx.play(iq);
  EXPECT_EQ(rx.monitor.latest().status, ImageStatus::kNoSignal);
}

TEST_F(ImageEdgeCases, AStrongSignalNearTheCentreDoesNotHideOneFurtherOut) {
  const std::vector<std::int16_t> iq =
      imbalanced_iq(48000, 1.0, {{100.0, 0.5}, {-5000.0, 0.05}}, 1.0, 5.0);
  BalanceRig rx(48000);
  rx.play(iq);
  const ImageMeasurement m = rx.monitor.latest();
  ASSERT_EQ(m.status, ImageStatus::kMeasured);
  EXPECT_NEAR(m.frequency_hz, -5000.0, 10.0);
  EXPECT_NEAR(m.rejection_db, expected_rejection_db(-5000.0, 1.0, 5.0), 1.5);
}

TEST_F(ImageEdgeCases, TheAverageStartsAgainWhenTheTrimChanges) {
  const std::vector<std::int16_t> iq = imbalanced_iq(48000, 1.0, {{3000.0, 0.3}}, 1.0, 5.0);
  BalanceRig rx(48000);
  rx.play(iq);
  EXPECT_EQ(rx.monitor.averaged_buffers(), kBalanceAverageBuffers);
  rx.set_trim({8913, 50});
  std::vector<std::uint8_t> one = sample_bytes(iq.data(), 2 * 6000);
  feed(rx.rig.rx, one);
  EXPECT_EQ(rx.monitor.averaged_buffers(), 1);
}

// The goal's recording: 1 dB of gain error and 5 us of skew on a tone at
// +3 kHz, about 23 dB untrimmed.
TEST_F(ImageEdgeCases, GoalRecordingReachesSixtyDb) {
  const std::vector<std::int16_t> iq = imbalanced_iq(48000, 1.25, {{3000.0, 0.3}}, 1.0, 5.0);
  BalanceRig rx(48000);
  rx.play(iq);
  EXPECT_NEAR(rx.monitor.latest().rejection_db, 22.6, 1.5);
  const std::vector<std::int16_t> recent = rx.monitor.recent_frames();
  TrimEvaluator evaluator(48000, recent.data(), static_cast<std::int32_t>(recent.size() / 2));
  TrimSearch search(evaluator, {10000, 0});
  const TrimSearchResult& found = search.run_to_end();
  // 1 / 10^(1/20) = 0.8913; 5 us = 50 tenths.
  EXPECT_NEAR(found.best.gain, 8913, 3);
  EXPECT_NEAR(found.best.delay, 50, 1);
  rx.set_trim(found.best);
  rx.play(iq);
  EXPECT_GE(rx.monitor.latest().rejection_db, 60.0);
}

}  // namespace
}  // namespace zerbin::test
