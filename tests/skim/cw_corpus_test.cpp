// The corpus generator: its timing, its signal-to-noise ratio and its
// error measure, checked against numbers worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/skim/cw_corpus.h"

namespace zerbin::corpus {
namespace {

TEST(CwCorpus, ParisTakesFiftyDitsAWord) {
  // PARIS plus its word gap is 50 dits; without the last gap, 43.
  CwSignal signal;
  signal.text = "PARIS PARIS";
  signal.wpm = 20.0;
  const double dit = 1.2 / 20.0;
  EXPECT_NEAR(keyed_seconds(signal), (50 + 43) * dit, 1e-9);
  const std::vector<KeyInterval> keying = keying_of(signal);
  ASSERT_EQ(keying.size(), 2u * 14u);  // P .--. A .- R .-. I .. S ...
  EXPECT_NEAR(keying[0].off_s - keying[0].on_s, dit, 1e-12);
  EXPECT_NEAR(keying[1].off_s - keying[1].on_s, 3 * dit, 1e-12);
  EXPECT_NEAR(keying[14].on_s, 50 * dit, 1e-9);
}

TEST(CwCorpus, FarnsworthKeepsTheOverallSpeed) {
  // Characters at 25 WPM, words at 10 WPM: PARIS takes 6 s from word to word.
  CwSignal signal;
  signal.text = "PARIS PARIS";
  signal.wpm = 25.0;
  signal.farnsworth_wpm = 10.0;
  const std::vector<KeyInterval> keying = keying_of(signal);
  EXPECT_NEAR(keying[14].on_s - keying[0].on_s, 6.0, 1e-9);
  EXPECT_NEAR(keying[0].off_s - keying[0].on_s, 1.2 / 25.0, 1e-12);
}

TEST(CwCorpus, JitterStaysWithinItsBounds) {
  CwSignal signal;
  signal.text = "EEEEEEEEEEEEEEEEEEEE";
  signal.wpm = 20.0;
  signal.jitter = 0.1;
  double shortest = 1.0, longest = 0.0;
  for (const KeyInterval& k : keying_of(signal)) {
    shortest = std::min(shortest, k.off_s - k.on_s);
    longest = std::max(longest, k.off_s - k.on_s);
  }
  EXPECT_GE(shortest, 0.06 * 0.9 - 1e-12);
  EXPECT_LE(longest, 0.06 * 1.1 + 1e-12);
  EXPECT_GT(longest - shortest, 0.06 * 0.1);  // it does vary
}

TEST(CwCorpus, SignalToNoiseIsMeasuredIn500Hz) {
  // A steady tone (one long dah at a crawl) 10 dB over the noise in 500 Hz:
  // its power over the noise's power per Hz, times 500.
  Band band;
  band.rate = 8000;
  band.seconds = 20.0;
  band.noise_rms = 0.05;
  CwSignal signal;
  signal.text = "T";
  signal.wpm = 0.07;  // a dah of 51 s: on for the whole band
  signal.offset_hz = 1000.0;
  signal.snr_db = 10.0;
  signal.start_s = 0.0;
  band.senders = {signal};
  const auto samples = make_band(band);
  std::complex<double> tone{0.0, 0.0};
  double total = 0.0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const std::complex<double> x(samples[n]);
    tone += x * std::polar(1.0, -2.0 * std::numbers::pi * 1000.0 * n / band.rate);
    total += std::norm(x);
  }
  const double count = static_cast<double>(samples.size());
  const double tone_power = std::norm(tone / count);
  const double noise_density = (total / count - tone_power) / band.rate;
  EXPECT_NEAR(10.0 * std::log10(tone_power / (noise_density * 500.0)), 10.0, 0.3);
}

struct EditCase {
  const char* sent;
  const char* got;
  std::size_t distance;
};

TEST(CwCorpus, EditDistanceCountsProsignsAsOneCharacter) {
  const EditCase cases[] = {
      {"CQ DE DL1ABC", "CQ DE DL1ABC", 0},
      {"CQ DE DL1ABC", "cq  de dl1abc", 0},  // case and spacing do not count
      {"CQ DE DL1ABC", "CQ DE DL1ABD", 1},
      {"CQ DE DL1ABC", "CQDE DL1ABC", 1},
      {"TU <SK>", "TU", 2},
      {"TU <SK>", "TU <AR>", 1},
      {"ABC", "", 3},
  };
  for (const EditCase& c : cases) {
    EXPECT_EQ(edit_distance(c.sent, c.got), c.distance) << c.sent << " / " << c.got;
  }
  EXPECT_DOUBLE_EQ(character_error_rate("ABCD", "ABXD"), 0.25);
}

}  // namespace
}  // namespace zerbin::corpus
