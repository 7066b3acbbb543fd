// The skimmer on its corpus: text, frequency and speed of every signal,
// across speeds, signal-to-noise ratios, fading and drift; close
// signals; Farnsworth spacing; signals that come and go; other rates; and
// a band of noise alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "tests/skim/skim_band.h"

namespace zerbin::corpus {
namespace {

// Seven signals 4 kHz apart at 12 to 40 WPM, each with its own text,
// keying jitter of +-10 % and 1 Hz/s of drift; fading if asked.
Band seven_speeds(double snr_db, double qsb_db, std::uint32_t seed) {
  const double speeds[] = {12, 16, 20, 25, 30, 35, 40};
  Band band;
  band.seconds = 60.0;
  band.noise_seed = seed;
  for (int i = 0; i < 7; ++i) {
    CwSignal s;
    s.text = ragchew_text(i + static_cast<int>(seed));
    s.wpm = speeds[i];
    s.jitter = 0.1;
    s.offset_hz = -15000.0 + 4000.0 * i + 37.0 * seed;
    s.drift_hz_per_s = (i % 2 == 0) ? 1.0 : -1.0;
    s.snr_db = snr_db;
    s.qsb_db = qsb_db;
    s.seed = seed * 10 + i;
    s.start_s = 0.5 + 0.3 * i;
    band.senders.push_back(s);
    band.seconds = std::max(band.seconds, s.start_s + keyed_seconds(s) + 1.0);
  }
  return band;
}

struct CerCase {
  const char* name;
  double snr_db;
  double qsb_db;
  double most_per_signal;  // CER
  double most_mean;        // CER over the seven
};

class SkimCerTest : public ::testing::TestWithParam<CerCase> {};

TEST_P(SkimCerTest, EverySpeedIsReadAndPlacedWithin20Hz) {
  const CerCase& c = GetParam();
  const Band band = seven_speeds(c.snr_db, c.qsb_db, 3);
  const std::vector<SkimSignal> decoded = skim(band);
  double sum = 0.0;
  for (const CwSignal& sent : band.senders) {
    const std::optional<SkimSignal> got = decoded_near(decoded, sent, 20.0);
    ASSERT_TRUE(got) << sent.wpm << " WPM at " << mean_offset_hz(sent) << " Hz not found";
    const double cer = character_error_rate(sent.text, got->text);
    EXPECT_LE(cer, c.most_per_signal) << sent.wpm << " WPM: " << got->text;
    EXPECT_NEAR(got->wpm, sent.wpm, 0.2 * sent.wpm) << got->text;
    sum += cer;
  }
  EXPECT_LE(sum / 7.0, c.most_mean);
  std::printf("mean CER %.4f\n", sum / 7.0);
  // Nothing else than the seven: no ghosts beside strong signals.
  EXPECT_EQ(decoded.size(), band.senders.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkimCerTest,
    ::testing::Values(CerCase{"snr20", 20.0, 0.0, 0.02, 0.02},
                      CerCase{"snr10", 10.0, 0.0, 0.02, 0.02},
                      CerCase{"snr6", 6.0, 0.0, 0.10, 0.10},
                      CerCase{"snr3", 3.0, 0.0, 0.15, 0.10},
                      // Fading of 10 dB, trough to peak, around the SNR.
                      CerCase{"snr15_qsb10", 15.0, 10.0, 0.08, 0.02}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkimDecode, SignalsSixtyHertzApartAreKeptApart) {
  Band band;
  band.seconds = 40.0;
  for (int i = 0; i < 2; ++i) {
    CwSignal s;
    s.text = ragchew_text(i);
    s.wpm = i == 0 ? 22.0 : 28.0;
    s.jitter = 0.1;
    s.offset_hz = 2000.0 + 60.0 * i;
    s.snr_db = 15.0;
    s.seed = 40 + i;
    s.start_s = 0.5 + i;
    band.senders.push_back(s);
  }
  const std::vector<SkimSignal> decoded = skim(band);
  for (const CwSignal& sent : band.senders) {
    const std::optional<SkimSignal> got = decoded_near(decoded, sent, 20.0);
    ASSERT_TRUE(got);
    EXPECT_LE(character_error_rate(sent.text, got->text), 0.05) << got->text;
  }
}

TEST(SkimDecode, FarnsworthSpacingKeepsWordsTogether) {
  Band band;
  CwSignal s;
  s.text = ragchew_text(2);
  s.wpm = 25.0;
  s.farnsworth_wpm = 12.0;
  s.jitter = 0.1;
  s.offset_hz = -5000.0;
  s.snr_db = 15.0;
  band.senders = {s};
  band.seconds = s.start_s + keyed_seconds(s) + 1.0;
  const std::vector<SkimSignal> decoded = skim(band);
  const std::optional<SkimSignal> got = decoded_near(decoded, s);
  ASSERT_TRUE(got);
  EXPECT_LE(character_error_rate(s.text, got->text), 0.02) << got->text << "\n" << s.text;
  EXPECT_NEAR(got->wpm, 25.0, 3.0);  // the speed of the characters
}

TEST(SkimDecode, ASignalThatGoesAndOneThatComesAreTwoSignals) {
  // The first sender stops; the second starts on nearly its frequency
  // after more than the quiet time.
  Band band;
  band.seconds = 45.0;
  CwSignal first;
  first.text = "CQ CQ DE DL1ABC DL1ABC K";
  first.wpm = 24.0;
  first.offset_hz = 3000.0;
  first.snr_db = 15.0;
  CwSignal second = first;
  second.text = "TEST DE OK2XYZ OK2XYZ";
  second.offset_hz = 3010.0;
  second.start_s = 0.5 + keyed_seconds(first) + CwSkimmer::kQuietSeconds + 3.0;
  band.senders = {first, second};
  const std::vector<SkimSignal> decoded = skim(band);
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[0].text, first.text);
  EXPECT_EQ(decoded[1].text, second.text);
}

class SkimRateTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(SkimRateTest, DecodesAtTheRate) {
  Band band;
  band.rate = GetParam();
  band.seconds = 20.0;
  CwSignal s;
  s.text = "CQ CQ DE DL1ABC DL1ABC K";
  s.wpm = 26.0;
  s.jitter = 0.1;
  s.offset_hz = -0.3 * band.rate;
  s.snr_db = 10.0;
  band.senders = {s};
  const std::vector<SkimSignal> decoded = skim(band);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].text, s.text);
  EXPECT_NEAR(decoded[0].offset_hz, s.offset_hz, 20.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, SkimRateTest, ::testing::Values(8000, 16000, 24000, 96000));

TEST(SkimDecode, NoiseAloneGivesNoSignal) {
  Band band;
  band.seconds = 60.0;
  band.noise_seed = 99;
  EXPECT_TRUE(skim(band).empty());
}

}  // namespace
}  // namespace zerbin::corpus
