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
#include "dsp/noise_reduction.h"
#include "dsp/signal_meter.h"
#include "dsp/volume.h"
#include "tests/dsp/listening_signals.h"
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

// ---- Noise reduction --------------------------------------------------------

struct NoiseCase {
  const char* name;
  double tone_hz;
  double snr_db;  // tone against the noise in 300..2700 Hz
  // White at the receiver's input, so limited to the passband by the SSB
  // filter when it reaches the noise reduction.
  bool through_ssb_filter = false;
};

// White noise through a 300..2700 Hz filter of the receiver's SSB length.
std::vector<double> passband_noise(double band_rms, std::size_t n, unsigned seed) {
  static FilterArray band, line;
  design_bandpass(100, 8000, 300, 2700, 0, 0, band);
  line.fill(0.0);
  std::vector<double> x = test::white_noise(1000.0, n, seed);
  for (double& v : x) v = fir_step(band, line, 100, v);
  double sum = 0;
  for (double v : x) sum += v * v;
  const double scale = band_rms / std::sqrt(sum / static_cast<double>(n));
  for (double& v : x) v *= scale;
  return x;
}

class NoiseReductionTable : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(NoiseReductionTable, GainsAtLeast6dBSnrAndKeepsTheToneWithin1dB) {
  const NoiseCase c = GetParam();
  const std::size_t n = 4 * 8000;
  const double tone_amp = amplitude_of(-20);
  // Noise power in the band = 2400/4000 of the white noise's power.
  const double band_rms = tone_amp / std::sqrt(2.0) / db_to_factor(c.snr_db);
  const std::vector<double> noise = c.through_ssb_filter
                                        ? passband_noise(band_rms, n, 7)
                                        : test::white_noise(band_rms / std::sqrt(0.6), n, 7);
  const std::vector<double> in = test::add(test::sine(c.tone_hz, tone_amp, n), noise);
  std::vector<std::int16_t> s = test::to_samples(in);
  NoiseReduction nr;
  nr.process(s.data(), static_cast<std::int32_t>(s.size()));
  const std::vector<double> out = test::from_samples(s);

  // From 1 s on: the predictor has to settle quickly, not only at last.
  const auto before = test::tone_and_noise(test::slice(in, 1, 4), c.tone_hz);
  const auto after = test::tone_and_noise(test::slice(out, 1, 4), c.tone_hz);
  const double gain = after.snr_db() - before.snr_db();
  const double tone_change = test::db(after.tone / before.tone);
  std::printf("measured: NR %s: SNR %.1f -> %.1f dB (+%.1f dB), tone %+.2f dB\n", c.name,
              before.snr_db(), after.snr_db(), gain, tone_change);
  EXPECT_NEAR(before.snr_db(), c.snr_db, 1.0);
  EXPECT_GE(gain, 6.0);
  EXPECT_LT(std::abs(tone_change), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, NoiseReductionTable,
                         ::testing::Values(NoiseCase{"snr0_1000Hz", 1000, 0},
                                           NoiseCase{"snr10_1000Hz", 1000, 10},
                                           NoiseCase{"snr0_600Hz", 600, 0},
                                           NoiseCase{"snr10_2200Hz", 2200, 10},
                                           NoiseCase{"passband_snr0_1000Hz", 1000, 0, true},
                                           NoiseCase{"passband_snr10_1700Hz", 1700, 10, true},
                                           NoiseCase{"passband_snr10_1000Hz", 1000, 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Voiced speech on its own: the predictor passes what it can predict, and
// vowels are predictable over a few pitch periods, so the voice keeps its
// level (within 1 dB in its band) and its spectrum's shape (within 3 dB
// in each 300 Hz band where it has power: a predictor too slow for the
// upper harmonics of a gliding pitch makes the voice dull).
TEST(NoiseReduction, KeepsVoicedSpeech) {
  const std::size_t n = 6 * 8000;
  const std::vector<double> speech = test::voiced_speech_like(amplitude_of(-20), n, 11);
  std::vector<std::int16_t> s = test::to_samples(speech);
  NoiseReduction nr;
  nr.process(s.data(), static_cast<std::int32_t>(s.size()));
  const auto in = test::power_spectrum(test::slice(speech, 1, 6));
  const auto out = test::power_spectrum(test::slice(test::from_samples(s), 1, 6));
  const double change = test::db(test::band_power(out, 300, 2700) / test::band_power(in, 300, 2700));
  double worst_band = 0;
  for (double lo = 300; lo < 2700; lo += 300) {
    const double p_in = test::band_power(in, lo, lo + 300);
    if (p_in < 0.01 * test::band_power(in, 300, 2700)) continue;
    const double d = test::db(test::band_power(out, lo, lo + 300) / p_in);
    if (std::abs(d) > std::abs(worst_band)) worst_band = d;
  }
  std::printf("measured: NR on vowels: %+.2f dB in 300..2700 Hz, worst 300 Hz band %+.2f dB\n", change,
              worst_band);
  EXPECT_LT(std::abs(change), 1.0);
  EXPECT_LT(std::abs(worst_band), 3.0);
}

TEST(NoiseReduction, SilenceStaysSilent) {
  std::vector<std::int16_t> s(8000, 0);
  NoiseReduction nr;
  nr.process(s.data(), 8000);
  EXPECT_TRUE(std::all_of(s.begin(), s.end(), [](std::int16_t v) { return v == 0; }));
}

// ---- Auto-notch -------------------------------------------------------------

struct NotchCase {
  const char* name;
  double carrier_hz;
  unsigned seed;
  bool voiced = false;  // vowels with harmonics, or shaped noise
};

class AutoNotchTable : public ::testing::TestWithParam<NotchCase> {};

TEST_P(AutoNotchTable, CarrierDown30dBWithinHalfASecondSpeechWithin1dB) {
  const NotchCase c = GetParam();
  const std::size_t n = 6 * 8000;
  const double speech_rms = amplitude_of(-30) / std::sqrt(2.0);
  const std::vector<double> speech = c.voiced ? test::voiced_speech_like(speech_rms, n, c.seed)
                                              : test::speech_like(speech_rms, n, c.seed);
  // 20 dB above the speech-like signal's power.
  const double carrier_amp = speech_rms * std::sqrt(2.0) * 10.0;
  const std::vector<double> carrier = test::sine(c.carrier_hz, carrier_amp, n);
  const std::vector<double> in = test::add(speech, carrier);
  std::vector<std::int16_t> s = test::to_samples(in);
  AutoNotch notch;
  notch.process(s.data(), static_cast<std::int32_t>(s.size()));
  const std::vector<double> out = test::from_samples(s);

  // The carrier in 0.4..0.5 s, against its level at the input.
  const double carrier_in = test::tone_power(test::slice(carrier, 0.4, 0.5), c.carrier_hz, kAudioRate);
  const double carrier_out = test::tone_power(test::slice(out, 0.4, 0.5), c.carrier_hz, kAudioRate);
  const double reduction = test::db(carrier_in / carrier_out);

  // Speech-like power away from the carrier, settled.
  const auto speech_spectrum = test::power_spectrum(test::slice(speech, 2, 6));
  const auto out_spectrum = test::power_spectrum(test::slice(out, 2, 6));
  const double change = test::db(test::band_power(out_spectrum, 200, 3000, c.carrier_hz, 50) /
                                 test::band_power(speech_spectrum, 200, 3000, c.carrier_hz, 50));
  std::printf("measured: notch %s: carrier -%.1f dB at 0.5 s, speech-like %+.2f dB\n", c.name,
              reduction, change);
  EXPECT_GE(reduction, 30.0);
  EXPECT_LT(std::abs(change), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, AutoNotchTable,
                         ::testing::Values(NotchCase{"carrier_1500Hz", 1500, 3},
                                           NotchCase{"carrier_800Hz", 800, 4},
                                           NotchCase{"carrier_2400Hz", 2400, 5},
                                           NotchCase{"carrier_1500Hz_vowels", 1500, 6, true},
                                           NotchCase{"carrier_700Hz_vowels", 700, 7, true},
                                           NotchCase{"carrier_2100Hz_vowels", 2100, 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin
