// The listening routines on synthetic 8000 Hz audio: each goal as a table
// of cases. The measured figures are printed ("measured: ...") so that a
// run shows how far inside its goal each case is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "dsp/agc.h"
#include "dsp/audio_level.h"
#include "dsp/auto_notch.h"
#include "dsp/dspfil.h"
#include "dsp/lms_noise_reduction.h"
#include "dsp/noise_reduction.h"
#include "dsp/stft_frames.h"
#include "dsp/signal_meter.h"
#include "dsp/volume.h"
#include "tests/dsp/listening_signals.h"
#include "tests/dsp/stoi.h"
#include "tests/support/test_signals.h"

namespace zerbin {
namespace {

using test::kAudioRate;

double amplitude_of(double dbfs) { return db_to_factor(dbfs) * kFullScale; }

// Level of a tone in dBFS from its spectrum power, against a reference
// tone of known level measured the same way.
double tone_dbfs(const std::vector<double>& x, double freq) {
  static const double reference =
      test::tone_and_noise(test::sine(1000, kFullScale, 16384), 1000).tone;
  const std::vector<double> shifted = x;  // same window length counts as the reference
  return test::db(test::tone_and_noise(shifted, freq).tone / reference);
}

std::vector<double> run_agc(Agc& agc, const std::vector<double>& in) {
  std::vector<std::int16_t> s = test::to_samples(in);
  agc.process(s.data(), static_cast<std::int32_t>(s.size()));
  return test::from_samples(s);
}

bool any_clipped(const std::vector<double>& y) {
  return std::any_of(y.begin(), y.end(), [](double v) { return v >= 32767 || v <= -32768; });
}

// ---- AGC ----------------------------------------------------------------

struct AgcStep {
  const char* name;
  AgcSpeed speed;
  double from_dbfs, to_dbfs;
  double settle_s;  // after the step
};

class AgcSteps : public ::testing::TestWithParam<AgcStep> {};

TEST_P(AgcSteps, OutputLevelReturnsWithin3dBAndNeverClips) {
  const AgcStep c = GetParam();
  const std::size_t before = 6 * 8000, after = static_cast<std::size_t>((c.settle_s + 1) * 8000);
  std::vector<double> in = test::sine(1000, amplitude_of(c.from_dbfs), before);
  const std::vector<double> second = test::sine(1000, amplitude_of(c.to_dbfs), after);
  // Continue the sine's phase across the step.
  const std::vector<double> cont =
      test::sine(1000, amplitude_of(c.to_dbfs), before + after);
  in.insert(in.end(), cont.begin() + static_cast<std::ptrdiff_t>(before), cont.end());
  (void)second;

  Agc agc(c.speed);
  const std::vector<double> out = run_agc(agc, in);
  const double level_before = tone_dbfs(test::slice(out, 4.0, 6.0), 1000);
  const double t0 = 6.0 + c.settle_s;
  const double level_after = tone_dbfs(test::slice(out, t0, t0 + 0.5), 1000);
  std::printf("measured: AGC %s: %.1f dBFS before, %.1f dBFS %.1f s after the step\n", c.name,
              level_before, level_after, c.settle_s);
  EXPECT_NEAR(level_before, kAgcTargetDbfs, 1.5);
  EXPECT_NEAR(level_after, level_before, 3.0);
  EXPECT_FALSE(any_clipped(out));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AgcSteps,
    ::testing::Values(AgcStep{"slow_up", AgcSpeed::kSlow, -50, -10, 1.0},
                      AgcStep{"fast_up", AgcSpeed::kFast, -50, -10, 1.0},
                      AgcStep{"slow_down", AgcSpeed::kSlow, -10, -50, 5.0},
                      AgcStep{"fast_down", AgcSpeed::kFast, -10, -50, 3.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Agc, StepOf40dBOutOfQuietNeverClipsAndPeaksStayNearTarget) {
  for (AgcSpeed speed : {AgcSpeed::kSlow, AgcSpeed::kFast}) {
    std::vector<double> in = test::sine(700, amplitude_of(-50), 16000);
    const std::vector<double> loud = test::sine(700, 0.99 * kFullScale, 8000);
    in.insert(in.end(), loud.begin(), loud.end());
    Agc agc(speed);
    const std::vector<double> out = run_agc(agc, in);
    double peak = 0;
    for (double v : out) peak = std::max(peak, std::abs(v));
    std::printf("measured: AGC largest sample on a -50 -> 0 dBFS step: %.1f dBFS\n",
                peak_to_dbfs(peak));
    EXPECT_FALSE(any_clipped(out));
    EXPECT_LT(peak_to_dbfs(peak), -6.0);
  }
}

TEST(Agc, TwoTonesAtHalfFullScaleEachNeverClip) {
  for (AgcSpeed speed : {AgcSpeed::kSlow, AgcSpeed::kFast}) {
    const std::size_t n = 3 * 8000;
    // Silence first, so the gain is at its ceiling when they start.
    std::vector<double> in(4000, 0.0);
    const std::vector<double> tones =
        test::add(test::sine(700, 0.45 * kFullScale, n), test::sine(1100, 0.45 * kFullScale, n));
    in.insert(in.end(), tones.begin(), tones.end());
    Agc agc(speed);
    const std::vector<double> out = run_agc(agc, in);
    EXPECT_FALSE(any_clipped(out));
  }
}

TEST(Agc, GainCeilingIsAtLeast45dB) {
  Agc agc(AgcSpeed::kSlow);
  const std::vector<double> out = run_agc(agc, test::sine(1000, amplitude_of(-75), 3 * 8000));
  std::printf("measured: AGC gain on a -75 dBFS tone: %.1f dB\n", agc.gain_db());
  EXPECT_GE(agc.gain_db(), 45.0);
  EXPECT_NEAR(tone_dbfs(test::slice(out, 2, 3), 1000), -75 + kAgcMaxGainDb, 1.0);
}

// A keyed dot sequence: 700 Hz dots with 5 ms raised-cosine edges.
std::vector<double> keyed_dots(double dot_s, double dbfs, double seconds) {
  const std::size_t n = static_cast<std::size_t>(seconds * kAudioRate);
  std::vector<double> x = test::sine(700, amplitude_of(dbfs), n);
  const double edge = 0.005;
  for (std::size_t k = 0; k < n; ++k) {
    const double t = std::fmod(static_cast<double>(k) / kAudioRate, 2 * dot_s);
    double key = 0;
    if (t < dot_s) {
      key = 1;
      if (t < edge) key = 0.5 - 0.5 * std::cos(std::numbers::pi * t / edge);
      if (dot_s - t < edge) key = 0.5 - 0.5 * std::cos(std::numbers::pi * (dot_s - t) / edge);
    }
    x[k] *= key;
  }
  return x;
}

struct KeyingCase {
  const char* name;
  AgcSpeed speed;
  double dot_s;  // 60 ms at 20 words per minute
};

class AgcKeying : public ::testing::TestWithParam<KeyingCase> {};

TEST_P(AgcKeying, GainVariesUnder1dBAcrossDots) {
  const KeyingCase c = GetParam();
  std::vector<std::int16_t> s = test::to_samples(keyed_dots(c.dot_s, -30, 4.0));
  Agc agc(c.speed);
  double lo = 1e9, hi = -1e9;
  constexpr int kChunk = 8;
  for (std::size_t k = 0; k + kChunk <= s.size(); k += kChunk) {
    agc.process(s.data() + k, kChunk);
    if (k >= 8000) {  // after the first dot has set the gain
      lo = std::min(lo, agc.gain_db());
      hi = std::max(hi, agc.gain_db());
    }
  }
  std::printf("measured: AGC %s gain range across dots: %.2f dB\n", c.name, hi - lo);
  EXPECT_LT(hi - lo, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, AgcKeying,
                         ::testing::Values(KeyingCase{"fast_20wpm", AgcSpeed::kFast, 0.060},
                                           KeyingCase{"slow_20wpm", AgcSpeed::kSlow, 0.060},
                                           KeyingCase{"fast_12wpm", AgcSpeed::kFast, 0.100}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Volume -------------------------------------------------------------

TEST(Volume, ZeroDecibelsLeavesEverySampleAsItIs) {
  std::vector<std::int16_t> all(65536);
  for (int v = -32768; v <= 32767; ++v) all[static_cast<std::size_t>(v + 32768)] = static_cast<std::int16_t>(v);
  const std::vector<std::int16_t> before = all;
  apply_volume(all.data(), static_cast<std::int32_t>(all.size()), 0.0);
  EXPECT_EQ(all, before);
}

struct VolumeCase {
  double db;
  std::int16_t in;
  std::int16_t out;
};

class VolumeTable : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeTable, ScalesAndSaturates) {
  const VolumeCase c = GetParam();
  std::int16_t s = c.in;
  apply_volume(&s, 1, c.db);
  EXPECT_EQ(s, c.out);
}

// Expected values from 10^(dB/20) by hand: +20 dB = x10, -40 dB = x0.01,
// +6.0206 dB = x2.
INSTANTIATE_TEST_SUITE_P(Table, VolumeTable,
                         ::testing::Values(VolumeCase{20.0, 1000, 10000},
                                           VolumeCase{20.0, 4000, 32767},
                                           VolumeCase{20.0, -4000, -32768},
                                           VolumeCase{30.0, 1000, 10000},  // clamped to +20
                                           VolumeCase{-40.0, 10000, 100},
                                           VolumeCase{-60.0, 10000, 100},  // clamped to -40
                                           VolumeCase{-40.0, -149, -1},
                                           VolumeCase{6.020599913279624, 12345, 24690},
                                           VolumeCase{6.020599913279624, 20000, 32767}));

// ---- Signal meter ---------------------------------------------------------

struct MeterCase {
  double dbfs;
  double freq;
};

class MeterLevels : public ::testing::TestWithParam<MeterCase> {};

TEST_P(MeterLevels, ReadsTheToneLevel) {
  const MeterCase c = GetParam();
  SignalMeter meter;
  const std::vector<std::int16_t> s = test::to_samples(test::sine(c.freq, amplitude_of(c.dbfs), 4000));
  meter.process(s.data(), static_cast<std::int32_t>(s.size()));
  EXPECT_NEAR(meter.level_dbfs(), c.dbfs, 0.2);
  EXPECT_NEAR(meter.peak_dbfs(), c.dbfs, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Table, MeterLevels,
                         ::testing::Values(MeterCase{-0.1, 1000}, MeterCase{-12, 600},
                                           // -70 dBFS is a 10-step tone: a frequency
                                           // unrelated to the rate spreads its rounding.
                                           MeterCase{-40, 2500}, MeterCase{-70, 1013}));

TEST(SignalMeter, PeakHoldsThenFallsToTheLevel) {
  SignalMeter meter;
  const std::vector<std::int16_t> loud = test::to_samples(test::sine(1000, amplitude_of(-10), 2000));
  const std::vector<std::int16_t> quiet = test::to_samples(test::sine(1000, amplitude_of(-50), 1000));
  meter.process(loud.data(), 2000);
  for (int k = 0; k < 10; ++k) meter.process(quiet.data(), 1000);  // 1.25 s
  EXPECT_NEAR(meter.level_dbfs(), -50, 0.2);
  EXPECT_NEAR(meter.peak_dbfs(), -10, 0.2);
  for (int k = 0; k < 40; ++k) meter.process(quiet.data(), 1000);  // 5 s more
  EXPECT_NEAR(meter.peak_dbfs(), -50, 0.2);
}

TEST(SignalMeter, SilenceReadsTheFloor) {
  SignalMeter meter;
  const std::vector<std::int16_t> zero(2000, 0);
  meter.process(zero.data(), 2000);
  EXPECT_EQ(meter.level_dbfs(), kMeterFloorDbfs);
}

struct SUnitCase {
  double dbm;
  const char* text;
};

class SUnits : public ::testing::TestWithParam<SUnitCase> {};

TEST_P(SUnits, Text) { EXPECT_EQ(s_units_text(GetParam().dbm), GetParam().text); }

// S9 = -73 dBm, 6 dB per S-unit.
INSTANTIATE_TEST_SUITE_P(Table, SUnits,
                         ::testing::Values(SUnitCase{-73, "S9"}, SUnitCase{-79, "S8"},
                                           SUnitCase{-121, "S1"}, SUnitCase{-140, "S0"},
                                           SUnitCase{-53, "S9+20"}, SUnitCase{-72.6, "S9"},
                                           SUnitCase{-103, "S4"}));

TEST(SignalMeter, CalibrationOffsetTurnsDbfsIntoDbm) {
  EXPECT_DOUBLE_EQ(meter_dbm(-40.0, -33.0), -73.0);
  EXPECT_EQ(s_units_text(meter_dbm(-40.0, -33.0)), "S9");
}

// ---- Short-time spectra ------------------------------------------------------

// Unweighted, the frames give the input back kStftDelay samples later:
// sample for sample within the rounding of the sum, whatever the block
// sizes it comes in.
TEST(StftFrames, AllWeightsOneGivesTheInputDelayed) {
  const std::vector<double> x =
      test::add(test::white_noise(3000, 20000, 5), test::sine(1234.5, 9000, 20000));
  const std::vector<std::int16_t> in = test::to_samples(x);
  for (const std::int32_t block : {1, 127, 1000, 4096}) {
    std::vector<std::int16_t> s = in;
    StftFrames frames;
    for (std::size_t at = 0; at < s.size(); at += block) {
      const auto n = static_cast<std::int32_t>(std::min<std::size_t>(block, s.size() - at));
      frames.process(s.data() + at, n, [](const StftBinArray&, StftBinArray&) {});
    }
    int worst = 0;
    for (std::size_t n = 0; n < s.size(); ++n) {
      const int expected = n < kStftDelay ? 0 : in[n - kStftDelay];
      worst = std::max(worst, std::abs(s[n] - expected));
    }
    EXPECT_LE(worst, 1) << "block " << block;
  }
}

// ---- Noise reduction --------------------------------------------------------

struct NoiseCase {
  const char* name;
  double tone_hz;
  double snr_db;  // tone against the noise in 300..2700 Hz
  // White at the receiver's input, so limited to the passband by the SSB
  // filter when it reaches the noise reduction.
  bool through_ssb_filter = false;
};

template <typename Routine>
std::vector<double> run_routine(Routine& routine, const std::vector<double>& in) {
  std::vector<std::int16_t> s = test::to_samples(in);
  // In the receiver's blocks of 1000 samples.
  for (std::size_t at = 0; at < s.size(); at += 1000) {
    routine.process(s.data() + at, static_cast<std::int32_t>(std::min<std::size_t>(1000, s.size() - at)));
  }
  return test::from_samples(s);
}

class NoiseReductionTable : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseReductionTable, GainsAtLeast6dBSnrAndKeepsTheToneWithin1dB) {
  const NoiseCase c = GetParam();
  const std::size_t n = 4 * 8000;
  const double tone_amp = amplitude_of(-20);
  // Noise power in the band = 2400/4000 of the white noise's power.
  const double band_rms = tone_amp / std::sqrt(2.0) / db_to_factor(c.snr_db);
  const std::vector<double> noise = c.through_ssb_filter
                                        ? test::passband_noise(band_rms, n, 7)
                                        : test::white_noise(band_rms / std::sqrt(0.6), n, 7);
  const std::vector<double> in = test::add(test::sine(c.tone_hz, tone_amp, n), noise);
  NoiseReduction nr;
  const std::vector<double> out = test::slice(run_routine(nr, in), 1.0 + kStftDelay / kAudioRate, 4);
  LmsNoiseReduction lms;
  const std::vector<double> lms_out = test::slice(run_routine(lms, in), 1, 4);

  // From 1 s on: the estimate has to settle quickly, not only at last.
  const auto before = test::tone_and_noise(test::slice(in, 1, 4), c.tone_hz);
  const auto after = test::tone_and_noise(out, c.tone_hz);
  const auto after_lms = test::tone_and_noise(lms_out, c.tone_hz);
  const double gain = after.snr_db() - before.snr_db();
  const double tone_change = test::db(after.tone / before.tone);
  std::printf("measured: NR %s: SNR %.1f -> %.1f dB (%+.1f dB), tone %+.2f dB; LMS %+.1f dB, tone %+.2f dB\n",
              c.name, before.snr_db(), after.snr_db(), gain, tone_change,
              after_lms.snr_db() - before.snr_db(), test::db(after_lms.tone / before.tone));
  EXPECT_NEAR(before.snr_db(), c.snr_db, 1.0);
  EXPECT_GE(gain, 6.0);
  EXPECT_LT(std::abs(tone_change), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, NoiseReductionTable,
                         ::testing::Values(NoiseCase{"snr0_1000Hz", 1000, 0},
                                           NoiseCase{"snr10_1000Hz", 1000, 10},
                                           NoiseCase{"snr20_1000Hz", 1000, 20},
                                           NoiseCase{"snr0_600Hz", 600, 0},
                                           NoiseCase{"snr10_2200Hz", 2200, 10},
                                           NoiseCase{"passband_snr0_1000Hz", 1000, 0, true},
                                           NoiseCase{"passband_snr10_1000Hz", 1000, 10, true},
                                           NoiseCase{"passband_snr20_1000Hz", 1000, 20, true},
                                           NoiseCase{"passband_snr10_1700Hz", 1700, 10, true},
                                           NoiseCase{"passband_snr20_2500Hz", 2500, 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SpeechNoiseCase {
  const char* name;
  // voiced_speech_like (harmonics, short pauses between syllables) or
  // speech_like (voice-shaped noise that never pauses: never below -16 dB)
  std::vector<double> (*speech)(double, std::size_t, unsigned);
  double snr_db;  // speech against the noise in the passband
};

class NoiseReductionOnSpeech : public ::testing::WithParamInterface<SpeechNoiseCase>,
                               public ::testing::Test {};

// Speech in passband noise: neither the segmental SNR over the voiced
// parts (how far the output is from the clean speech, segment by segment)
// nor the intelligibility score is worse than the noisy input's, for any
// of six draws of speech and noise. Where the routine finds no steady
// noise (unpaused speech from 10 dB up) or the speech stands far above it,
// it leaves the audio as it was, give or take the last bit of each
// sample: that much (0.01 dB, 0.001) is let through.
TEST_P(NoiseReductionOnSpeech, SegmentalSnrAndIntelligibilityNeverWorse) {
  const SpeechNoiseCase c = GetParam();
  const std::size_t n = 6 * 8000;
  const double speech_rms = amplitude_of(-20) / std::sqrt(2.0);
  for (const unsigned seed : {21u, 31u, 41u, 51u, 61u, 71u}) {
    const std::vector<double> speech = c.speech(speech_rms, n, seed);
    // In 16-bit samples, as the routine gets it: the rounding alone moves
    // the score by up to 0.006 here (in the bands outside the passband,
    // where neither the vowels nor the noise have anything).
    const std::vector<double> noisy = test::from_samples(test::to_samples(
        test::add(speech, test::passband_noise(speech_rms / db_to_factor(c.snr_db), n, seed + 1))));
    NoiseReduction nr;
    const std::vector<double> out = run_routine(nr, noisy);
    LmsNoiseReduction lms;
    const std::vector<double> lms_out = run_routine(lms, noisy);
    // After the first second, where the estimate settles.
    const std::vector<double> clean = test::slice(speech, 1, 6 - kStftDelay / kAudioRate);
    const std::vector<double> noisy_part = test::slice(noisy, 1, 6);
    const std::vector<double> out_part = test::slice(out, 1, 6);
    const double in_db = test::segmental_snr_db(clean, noisy_part);
    const double out_db = test::segmental_snr_db(clean, out_part, kStftDelay);
    const double lms_db = test::segmental_snr_db(clean, test::slice(lms_out, 1, 6));
    const double in_stoi = test::stoi(clean, noisy_part, kAudioRate);
    const double out_stoi = test::stoi(clean, out_part, kAudioRate, kStftDelay);
    std::printf("measured: NR %s seed %u: segmental SNR %.2f -> %.2f dB (LMS %.2f dB), STOI %.3f -> %.3f\n",
                c.name, seed, in_db, out_db, lms_db, in_stoi, out_stoi);
    EXPECT_GE(out_db, in_db - 0.01) << "seed " << seed;
    EXPECT_GE(out_stoi, in_stoi - 0.001) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoiseReductionOnSpeech,
    ::testing::Values(SpeechNoiseCase{"vowels_snr0", test::voiced_speech_like, 0},
                      SpeechNoiseCase{"vowels_snr5", test::voiced_speech_like, 5},
                      SpeechNoiseCase{"vowels_snr10", test::voiced_speech_like, 10},
                      SpeechNoiseCase{"vowels_snr15", test::voiced_speech_like, 15},
                      SpeechNoiseCase{"vowels_snr20", test::voiced_speech_like, 20},
                      SpeechNoiseCase{"vowels_snr25", test::voiced_speech_like, 25},
                      SpeechNoiseCase{"vowels_snr30", test::voiced_speech_like, 30},
                      SpeechNoiseCase{"unpaused_snr0", test::speech_like, 0},
                      SpeechNoiseCase{"unpaused_snr5", test::speech_like, 5},
                      SpeechNoiseCase{"unpaused_snr10", test::speech_like, 10},
                      SpeechNoiseCase{"unpaused_snr15", test::speech_like, 15},
                      SpeechNoiseCase{"unpaused_snr20", test::speech_like, 20},
                      SpeechNoiseCase{"unpaused_snr25", test::speech_like, 25},
                      SpeechNoiseCase{"unpaused_snr30", test::speech_like, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// The noise estimate follows the noise, not a tone: 12 dB more noise after
// 3 s is estimated within 2 dB in 1.5 s, and in the bins of a strong
// tone the estimate stays the noise's.
TEST(NoiseReduction, EstimateFollowsANoiseStepAndIgnoresATone) {
  const std::size_t n = 6 * 8000;
  std::vector<double> noise = test::white_noise(300, n, 31);
  for (std::size_t k = 3 * 8000; k < n; ++k) noise[k] *= 4.0;
  NoiseReduction nr;
  const std::vector<double> in = test::add(noise, test::sine(1000, 8000, n));
  std::vector<std::int16_t> s = test::to_samples(in);
  nr.process(s.data(), 3 * 8000);
  // White noise of variance v under a Hann window: v * sum(w^2) per bin.
  const double per_bin = 300.0 * 300.0 * 0.375 * kStftPoints;
  const int away = static_cast<int>(2000 / kStftBinHz), tone = static_cast<int>(1000 / kStftBinHz);
  const double quiet_away = test::db(nr.noise_estimate(away) / per_bin);
  const double quiet_tone = test::db(nr.noise_estimate(tone) / per_bin);
  nr.process(s.data() + 3 * 8000, 12000);
  const double loud_away = test::db(nr.noise_estimate(away) / per_bin);
  std::printf("measured: NR noise estimate %+.1f dB (at the tone %+.1f dB), after +12 dB: %+.1f dB\n",
              quiet_away, quiet_tone, loud_away);
  EXPECT_NEAR(quiet_away, 0.0, 2.0);
  EXPECT_NEAR(quiet_tone, 0.0, 2.0);
  EXPECT_NEAR(loud_away, 12.0, 2.0);
}

TEST(NoiseReduction, SilenceStaysSilent) {
  std::vector<std::int16_t> s(8000, 0);
  NoiseReduction nr;
  nr.process(s.data(), 8000);
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](std::int16_t v) { return v == 0; }));
}

// ---- Auto-notch -------------------------------------------------------------

struct CarrierSpec {
  double hz;
  double drift;  // Hz a second
};

struct NotchCase {
  const char* name;
  std::vector<CarrierSpec> carriers;
  unsigned seed;
  bool voiced = false;  // vowels with harmonics, or shaped noise
};

class AutoNotchTable : public ::testing::TestWithParam<NotchCase> {};

// Each carrier 20 dB above the speech-like signal, from 0.5 s after it
// appears: the carrier down at least 30 dB, and every 200 Hz band from 200
// to 3000 Hz, away from 50 Hz either side of a carrier, within 1 dB of the
// speech alone.
TEST_P(AutoNotchTable, CarrierDown30dBSpeechWithin1dBInEveryBand) {
  const NotchCase c = GetParam();
  const std::size_t n = 6 * 8000;
  const std::size_t onset = 8000;  // the carriers start after 1 s of speech
  const double speech_rms = amplitude_of(-30) / std::sqrt(2.0);
  const std::vector<double> speech = c.voiced ? test::voiced_speech_like(speech_rms, n, c.seed)
                                              : test::speech_like(speech_rms, n, c.seed);
  const double carrier_amp = speech_rms * std::sqrt(2.0) * 10.0;
  std::vector<double> in = speech;
  std::vector<std::vector<double>> phases;
  std::vector<test::HzRange> near_carriers;
  for (const CarrierSpec& carrier : c.carriers) {
    phases.push_back(test::carrier_phase(carrier.hz, carrier.drift, n - onset));
    const std::vector<double> wave = test::sine_of(phases.back(), carrier_amp);
    for (std::size_t k = onset; k < n; ++k) in[k] += wave[k - onset];
    const double end_hz = carrier.hz + carrier.drift * (n - onset) / kAudioRate;
    near_carriers.push_back({std::min(carrier.hz, end_hz) - 50, std::max(carrier.hz, end_hz) + 50});
  }
  AutoNotch notch;
  const std::vector<double> out = run_routine(notch, in);

  const std::size_t from = onset + 4000;  // 0.5 s after the carriers appear
  double weakest_cut = 1e9;
  for (std::size_t k = 0; k < phases.size(); ++k) {
    const double in_power = carrier_amp * carrier_amp / 2;
    const double out_power = test::coherent_power(out, phases[k], from - onset,
                                                  n - onset - kStftDelay, onset + kStftDelay);
    weakest_cut = std::min(weakest_cut, test::db(in_power / out_power));
  }
  const double t0 = static_cast<double>(from) / kAudioRate;
  const auto speech_spectrum = test::power_spectrum(test::slice(speech, t0, 6 - kStftDelay / kAudioRate));
  const auto out_spectrum = test::power_spectrum(test::slice(out, t0 + kStftDelay / kAudioRate, 6));
  // A band where the speech alone has next to nothing (under 1 % of the
  // mean band's power: below 300 Hz, where the vowels have no harmonic)
  // holds only the analysis window's leakage, and has no level to keep.
  const double mean_band = test::band_power(speech_spectrum, 200, 3000) / 14;
  double worst = 0, worst_hz = 0;
  int bands = 0;
  for (double lo = 200; lo < 3000; lo += 200) {
    const double p_speech = test::band_power_outside(speech_spectrum, lo, lo + 200, near_carriers);
    if (p_speech < 0.01 * mean_band) continue;
    ++bands;
    const double d =
        test::db(test::band_power_outside(out_spectrum, lo, lo + 200, near_carriers) / p_speech);
    if (std::abs(d) > std::abs(worst)) {
      worst = d;
      worst_hz = lo;
    }
  }
  // Within 50 Hz of the carriers, what is left is at most the speech
  // there: neither the carrier's remains nor noise made of it.
  double near_out = 0, near_speech = 0;
  for (const test::HzRange& r : near_carriers) {
    near_out += test::band_power(out_spectrum, r.lo, r.hi);
    near_speech += test::band_power(speech_spectrum, r.lo, r.hi);
  }
  const double near_db = test::db(near_out / near_speech);
  std::printf("measured: notch %s: weakest carrier -%.1f dB, near the carriers %+.1f dB against the "
              "speech there, worst of %d 200 Hz bands %+.2f dB (%.0f Hz)\n",
              c.name, weakest_cut, near_db, bands, worst, worst_hz);
  EXPECT_LT(near_db, 1.0);
  EXPECT_GE(bands, 12);
  EXPECT_GE(weakest_cut, 30.0);
  EXPECT_LT(std::abs(worst), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutoNotchTable,
    ::testing::Values(NotchCase{"carrier_1500Hz", {{1500, 0}}, 3},
                      NotchCase{"carrier_800Hz", {{800, 0}}, 4},
                      NotchCase{"carrier_2400Hz", {{2400, 0}}, 5},
                      // Half-way between two bins of the notch's spectrum.
                      NotchCase{"carrier_1507_8Hz", {{1507.8125, 0}}, 14},
                      NotchCase{"carrier_1503Hz_vowels", {{1503, 0}}, 6, true},
                      NotchCase{"carrier_700Hz_vowels", {{700, 0}}, 7, true},
                      NotchCase{"carrier_2100Hz_vowels", {{2100, 0}}, 8, true},
                      NotchCase{"carrier_350Hz_vowels", {{350, 0}}, 9, true},
                      NotchCase{"two_carriers_vowels", {{900, 0}, {2010, 0}}, 10, true},
                      NotchCase{"two_carriers", {{600, 0}, {1777, 0}}, 11},
                      NotchCase{"drift_up_5Hz_s_vowels", {{1200, 5}}, 12, true},
                      NotchCase{"drift_down_5Hz_s", {{1900, -5}}, 13}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a carrier nothing is notched: the speech comes out as it went
// in, only later.
TEST(AutoNotch, SpeechAloneComesOutUntouched) {
  for (const bool voiced : {false, true}) {
    const std::size_t n = 6 * 8000;
    const double rms = amplitude_of(-20);
    const std::vector<double> speech =
        voiced ? test::voiced_speech_like(rms, n, 41) : test::speech_like(rms, n, 41);
    AutoNotch notch;
    std::vector<std::int16_t> s = test::to_samples(speech);
    int most_notched = 0;
    for (std::size_t at = 0; at < n; at += 128) {
      notch.process(s.data() + at, 128);
      most_notched = std::max(most_notched, notch.notched_bins());
    }
    const std::vector<std::int16_t> in = test::to_samples(speech);
    int worst = 0;
    for (std::size_t k = kStftDelay; k < n; ++k) worst = std::max(worst, std::abs(s[k] - in[k - kStftDelay]));
    EXPECT_EQ(most_notched, 0) << (voiced ? "vowels" : "shaped noise");
    EXPECT_LE(worst, 1) << (voiced ? "vowels" : "shaped noise");
  }
}

}  // namespace
}  // namespace zerbin
