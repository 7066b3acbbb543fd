// The carrier modes' goals, on signals made from their definitions:
// AM and NFM distortion with noise, an adjacent AM station, synchronous
// AM's lock and its ride through selective fading, the FM squelch.
// Carrier-to-noise ratios are carrier power over the noise power in the
// channel's nominal width (6 kHz for AM, 12.5 or 25 kHz for FM). Each test
// prints the figures it measured.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "carrier_signals.h"
#include "dsp/agc.h"
#include "dsp/carrier_demodulator.h"

namespace zerbin {
namespace {

using test::Iq;

constexpr double kAudioRate = 8000.0;
constexpr double kAmplitude = 10000.0;  // a strong carrier in 16-bit units
constexpr double kCarrierPower = kAmplitude * kAmplitude;

double db(double ratio) { return 20.0 * std::log10(ratio); }
std::size_t at(double seconds) { return static_cast<std::size_t>(seconds * kAudioRate); }

std::vector<double> demodulate(CarrierDemodulator& d, const Iq& s) {
  const std::int32_t rate = d.plan().input_rate;
  const std::size_t buffer = static_cast<std::size_t>(rate / 8);
  std::vector<double> out(s.size() / (rate / 8000) + 2);
  std::size_t written = 0;
  for (std::size_t f = 0; f < s.size(); f += buffer) {
    const auto m = static_cast<std::int32_t>(std::min(buffer, s.size() - f));
    written += static_cast<std::size_t>(d.process(&s.i[f], &s.q[f], m, &out[written]));
  }
  out.resize(written);
  return out;
}

std::vector<double> demodulate(CarrierDetector detector, std::int32_t channel, std::int32_t rate,
                               const Iq& s) {
  CarrierDemodulator d;
  EXPECT_TRUE(d.configure(detector, channel, rate));
  return demodulate(d, s);
}

// --- AM ----------------------------------------------------------------------

struct NoisyTone {
  CarrierDetector detector;
  std::int32_t rate;
};

// A 1 kHz tone at 80 % on a carrier 40 dB above the noise in the 6 kHz
// channel. No detector can do better than the noise's in-phase half allows
// (half the channel's noise power against the tone's): 1.25 %; one
// sideband alone has half the signal against half the noise, 3 dB less.
// The detectors must come within 0.35 dB of that (the audio's slope above
// 3 kHz lets little noise through), and add no distortion of their
// own (THD without noise under 0.1 %).
TEST(AmGoals, TonePlaysAsCleanAsTheNoiseAllows) {
  constexpr double kCnrDb = 40.0;
  constexpr double kM = 0.8;
  const double noise_limit =
      std::sqrt(kCarrierPower / std::pow(10.0, kCnrDb / 10.0) / 2.0) / (kM * kAmplitude / std::sqrt(2.0));
  for (const NoisyTone c : {NoisyTone{CarrierDetector::kEnvelope, 48000},
                            NoisyTone{CarrierDetector::kEnvelope, 32000},
                            NoisyTone{CarrierDetector::kEnvelope, 16000},
                            NoisyTone{CarrierDetector::kSynchronous, 48000},
                            NoisyTone{CarrierDetector::kSynchronousUpper, 24000}}) {
    test::AmSignal am;
    am.amplitude = kAmplitude;
    am.modulation = kM;
    const Iq clean = test::am_signal(am, c.rate, 2.0);
    const Iq noisy = test::sum(clean, test::noise_for_cnr(kCarrierPower, kCnrDb, kAmNarrowHz, c.rate,
                                                          clean.size(), 11));
    const std::vector<double> out = demodulate(c.detector, kAmNarrowHz, c.rate, noisy);
    const bool one_side = c.detector == CarrierDetector::kSynchronousUpper ||
                          c.detector == CarrierDetector::kSynchronousLower;
    const double limit = one_side ? noise_limit * std::sqrt(2.0) : noise_limit;
    const test::ToneFit fit =
        test::fit_tone(test::window(out, at(0.5), at(2.0)), 1000, kAudioRate, 3);
    const test::ToneFit pure = test::fit_tone(
        test::window(demodulate(c.detector, kAmNarrowHz, c.rate, clean), at(0.5), at(2.0)), 1000,
        kAudioRate, 3);
    std::printf("AM detector %d at %d Hz, 40 dB CNR in 6 kHz: THD+N %.3f %% (noise limit %.3f %%), "
                "without noise THD+N %.4f %%, tone %+.2f dB re m A\n",
                static_cast<int>(c.detector), c.rate, 100 * fit.thd_n(), 100 * limit,
                100 * pure.thd_n(), db(fit.amplitude / (kM * kAmplitude)));
    EXPECT_LE(db(fit.thd_n() / limit), 0.35);
    EXPECT_LE(pure.thd_n(), 0.001);
    EXPECT_NEAR(db(fit.amplitude / (kM * kAmplitude)), 0.0, 0.2);
  }
}

// A station 10 kHz away, alone, tuned as if to the empty channel beside it:
// what comes out against what the same station gives tuned in.
TEST(AmGoals, StationTenKilohertzAwayIsFiftyDecibelsDown) {
  for (std::int32_t rate : {48000, 32000, 24000}) {
    for (double away : {10000.0, -10000.0}) {
      test::AmSignal station;
      station.amplitude = kAmplitude;
      station.tone_hz = 700.0;
      const Iq tuned = test::am_signal(station, rate, 1.0);
      station.offset_hz = away;
      const Iq beside = test::am_signal(station, rate, 1.0);
      const std::vector<double> wanted = demodulate(CarrierDetector::kEnvelope, kAmNarrowHz, rate, tuned);
      const std::vector<double> leak = demodulate(CarrierDetector::kEnvelope, kAmNarrowHz, rate, beside);
      const double rejection = db(test::rms(test::window(wanted, at(0.3), at(1.0))) /
                                  test::rms(test::window(leak, at(0.3), at(1.0))));
      std::printf("AM 6 kHz at %d Hz: station %+.0f Hz away rejected by %.1f dB\n", rate, away,
                  rejection);
      EXPECT_GE(rejection, 50.0);
    }
  }
}

// Flat fading (the whole signal 0 to 20 dB down, five seconds a cycle):
// the detector's tone follows the carrier down 20 dB, and the AGC after it
// (fast, as for AM) keeps the tone within 3 dB once it has settled.
TEST(AmGoals, AgcKeepsTheLevelThroughFading) {
  constexpr std::int32_t kRate = 24000;
  constexpr double kFadeHz = 0.2;
  auto fade_db = [](double t) { return -10.0 + 10.0 * std::sin(2.0 * 3.141592653589793 * kFadeHz * t); };
  test::AmSignal am;
  am.amplitude = kAmplitude;
  am.modulation = 0.5;
  Iq s = test::am_signal(am, kRate, 12.0);
  for (std::size_t k = 0; k < s.size(); ++k) {
    const double g = std::pow(10.0, fade_db(static_cast<double>(k) / kRate) / 20.0);
    s.i[k] *= g;
    s.q[k] *= g;
  }
  for (CarrierDetector det : {CarrierDetector::kEnvelope, CarrierDetector::kSynchronous}) {
    const std::vector<double> out = demodulate(det, kAmNarrowHz, kRate, s);
    std::vector<std::int16_t> samples(out.size());
    for (std::size_t k = 0; k < out.size(); ++k) samples[k] = static_cast<std::int16_t>(std::lround(out[k]));
    Agc agc(AgcSpeed::kFast, kAudioRate);
    agc.process(samples.data(), static_cast<std::int32_t>(samples.size()));
    double lo_in = 1e30, hi_in = 0, lo_out = 1e30, hi_out = 0;
    for (double t = 3.0; t + 0.1 <= 12.0; t += 0.1) {
      const double in = test::fit_tone(test::window(out, at(t), at(t + 0.1)), 1000, kAudioRate, 1).amplitude;
      std::vector<double> agc_part(samples.begin() + static_cast<std::ptrdiff_t>(at(t)),
                                   samples.begin() + static_cast<std::ptrdiff_t>(at(t + 0.1)));
      const double level = test::fit_tone(agc_part, 1000, kAudioRate, 1).amplitude;
      lo_in = std::min(lo_in, in);
      hi_in = std::max(hi_in, in);
      lo_out = std::min(lo_out, level);
      hi_out = std::max(hi_out, level);
    }
    std::printf("AM detector %d through 20 dB of flat fading: tone varies %.1f dB, after the AGC "
                "%.1f dB\n", static_cast<int>(det), db(hi_in / lo_in), db(hi_out / lo_out));
    EXPECT_GT(db(hi_in / lo_in), 19.0);
    EXPECT_LT(db(hi_out / lo_out), 6.0);  // within +-3 dB
  }
}

// --- Synchronous AM ----------------------------------------------------------

// Off by up to 200 Hz at the start: within 100 ms the loop holds the
// carrier (its frequency within 1 Hz and the lock detector on) and keeps
// it, and the tone comes out undistorted.
TEST(SamGoals, LocksWithin100MsFrom200HzOff) {
  for (double offset : {200.0, -200.0, 120.0, -75.0}) {
    for (std::int32_t rate : {48000, 32000, 8000}) {
      test::AmSignal am;
      am.amplitude = kAmplitude;
      am.modulation = 0.5;
      am.offset_hz = offset;
      const Iq s = test::sum(test::am_signal(am, rate, 1.0),
                             test::noise_for_cnr(kCarrierPower, 30, kAmNarrowHz, rate,
                                                 static_cast<std::size_t>(rate), 5));
      CarrierDemodulator d;
      ASSERT_TRUE(d.configure(CarrierDetector::kSynchronous, kAmNarrowHz, rate));
      // 5 ms at a time, checking the loop after each piece.
      const std::size_t piece = static_cast<std::size_t>(rate / 200);
      std::vector<double> out(s.size());
      std::size_t written = 0;
      double first_held = -1.0;  // from when the loop held the carrier for good
      for (std::size_t f = 0; f < s.size(); f += piece) {
        written += d.process(&s.i[f], &s.q[f], static_cast<std::int32_t>(piece), &out[written]);
        const bool holds = d.carrier_locked() && std::fabs(d.carrier_offset_hz() - offset) < 1.0;
        if (!holds) first_held = -1.0;
        else if (first_held < 0) first_held = static_cast<double>(f + piece) / rate;
      }
      out.resize(written);
      const test::ToneFit fit = test::fit_tone(test::window(out, at(0.2), at(1.0)), 1000, kAudioRate, 3);
      std::printf("SAM at %d Hz from %+.0f Hz: holds the carrier from %.0f ms on; THD %.3f %%\n",
                  rate, offset, 1000 * first_held, 100 * fit.thd());
      EXPECT_GE(first_held, 0.0) << "never held for good";
      EXPECT_LE(first_held, 0.1);
      EXPECT_LE(fit.thd(), 0.01);
    }
  }
}

// Selective fading: the carrier notched 20 dB (and its phase pulled 60
// degrees) for 100 ms every second, the sidebands untouched. In the
// notches the envelope detector overmodulates (its THD over 10 %); the
// synchronous detector, on both sidebands or either one, keeps THD at 3 %
// or below.
TEST(SamGoals, RidesThroughSelectiveFading) {
  constexpr double kNotchStart = 0.45, kNotchLength = 0.1, kEdge = 0.01;
  auto depth = [&](double t) {  // 0 outside the notches, 1 at their floor
    const double u = std::fmod(t, 1.0) - kNotchStart;
    if (u < 0 || u > kNotchLength) return 0.0;
    const double edge = std::min(u, kNotchLength - u) / kEdge;
    return edge >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(3.141592653589793 * edge);
  };
  test::AmSignal am;
  am.amplitude = kAmplitude;
  am.modulation = 0.8;
  am.carrier_level = [&](double t) { return 1.0 - 0.9 * depth(t); };  // -20 dB at the floor
  am.carrier_phase = [&](double t) { return 1.0471975511965976 * depth(t); };
  constexpr std::int32_t kRate = 48000;
  const Iq s = test::sum(test::am_signal(am, kRate, 4.0),
                         test::noise_for_cnr(kCarrierPower, 40, kAmNarrowHz, kRate, 4 * kRate, 9));
  const std::vector<double> envelope = demodulate(CarrierDetector::kEnvelope, kAmNarrowHz, kRate, s);
  for (CarrierDetector det : {CarrierDetector::kSynchronous, CarrierDetector::kSynchronousUpper,
                              CarrierDetector::kSynchronousLower}) {
    const std::vector<double> out = demodulate(det, kAmNarrowHz, kRate, s);
    for (int second = 1; second < 4; ++second) {
      // The notch's floor, its edges left out.
      const double from = second + kNotchStart + kEdge + 0.005, to = second + kNotchStart + kNotchLength - kEdge;
      const double sam = test::fit_tone(test::window(out, at(from), at(to)), 1000, kAudioRate, 3).thd();
      const double env = test::fit_tone(test::window(envelope, at(from), at(to)), 1000, kAudioRate, 3).thd();
      std::printf("fade at %d.%02.0f s, detector %d: THD %.2f %% (envelope %.1f %%)\n", second,
                  100 * kNotchStart, static_cast<int>(det), 100 * sam, 100 * env);
      EXPECT_GT(env, 0.10);
      EXPECT_LE(sam, 0.03);
    }
  }
}

// One sideband alone: a tone on the wanted side comes through, a tone as
// far off on the other side is at least 35 dB down against it.
TEST(SamGoals, OneSidebandLeavesTheOtherOut) {
  struct Case {
    CarrierDetector det;
    double wanted_hz, unwanted_hz;
  };
  for (const Case c : {Case{CarrierDetector::kSynchronousUpper, 1000, -1500},
                       Case{CarrierDetector::kSynchronousLower, -1000, 1500},
                       Case{CarrierDetector::kSynchronousUpper, 2500, -400},
                       Case{CarrierDetector::kSynchronousLower, -400, 2500}}) {
    constexpr std::int32_t kRate = 48000;
    test::AmSignal carrier;
    carrier.amplitude = kAmplitude;
    carrier.modulation = 0.0;
    const Iq s = test::sum(test::am_signal(carrier, kRate, 1.0),
                           test::tones(0.3 * kAmplitude, c.wanted_hz, 0.3 * kAmplitude,
                                       c.unwanted_hz, kRate, 1.0));
    const std::vector<double> out = demodulate(c.det, kAmNarrowHz, kRate, s);
    const std::vector<double> part = test::window(out, at(0.3), at(1.0));
    const double wanted = test::fit_tone(part, std::fabs(c.wanted_hz), kAudioRate, 1).amplitude;
    const double unwanted = test::fit_tone(part, std::fabs(c.unwanted_hz), kAudioRate, 1).amplitude;
    std::printf("SAM detector %d: %+.0f Hz kept at %+.2f dB, %+.0f Hz %.1f dB down\n",
                static_cast<int>(c.det), c.wanted_hz, db(wanted / (0.6 * kAmplitude)),
                c.unwanted_hz, db(wanted / unwanted));
    EXPECT_NEAR(db(wanted / (0.6 * kAmplitude)), 0.0, 0.3);
    EXPECT_GE(db(wanted / unwanted), 35.0);
  }
}

// --- Narrow FM ---------------------------------------------------------------

TEST(NfmGoals, TonePlaysCleanAt30DbCarrierToNoise) {
  struct Case {
    std::int32_t channel, rate;
    double deviation;
  };
  for (const Case c : {Case{kFmNarrowHz, 48000, 2500}, Case{kFmNarrowHz, 32000, 2500},
                       Case{kFmNarrowHz, 16000, 2500}, Case{kFmWideHz, 48000, 5000},
                       Case{kFmWideHz, 40000, 5000}}) {
    const Iq s = test::sum(test::fm_signal(kAmplitude, c.deviation, 1000, 0, c.rate, 2.0),
                           test::noise_for_cnr(kCarrierPower, 30, c.channel, c.rate,
                                               static_cast<std::size_t>(2 * c.rate), 21));
    CarrierDemodulator d;
    ASSERT_TRUE(d.configure(CarrierDetector::kFm, c.channel, c.rate));
    const std::vector<double> out = demodulate(d, s);
    const test::ToneFit fit = test::fit_tone(test::window(out, at(0.5), at(2.0)), 1000, kAudioRate, 3);
    std::printf("NFM %d Hz channel at %d Hz, %.0f Hz deviation, 30 dB CNR: THD+N %.3f %% "
                "(%.1f dB), tone %+.2f dB re full level\n",
                c.channel, c.rate, c.deviation, 100 * fit.thd_n(), db(fit.thd_n()),
                db(fit.amplitude / CarrierDemodulator::kFmLevel));
    EXPECT_TRUE(d.squelch_open());
    EXPECT_LE(fit.thd_n(), 0.01);
    EXPECT_NEAR(db(fit.amplitude / CarrierDemodulator::kFmLevel), 0.0, 0.3);
  }
}

// The de-emphasis: tones of equal deviation come out 6 dB per octave
// lower above its 300 Hz corner, within 0.5 dB of the analogue curve
// 1 / (1 + j f / 300) made 1 at 1 kHz.
TEST(NfmGoals, DeemphasisFallsSixDecibelsPerOctave) {
  constexpr std::int32_t kRate = 48000;
  for (double tone : {400.0, 700.0, 2000.0, 2800.0}) {
    const Iq s = test::fm_signal(kAmplitude, 1500, tone, 0, kRate, 1.0);
    const std::vector<double> out = demodulate(CarrierDetector::kFm, kFmNarrowHz, kRate, s);
    const double got = test::fit_tone(test::window(out, at(0.4), at(1.0)), tone, kAudioRate, 1).amplitude;
    const double want = CarrierDemodulator::kFmLevel * 1500 / 2500 *
                        std::sqrt((1 + (1000.0 / 300) * (1000.0 / 300)) / (1 + (tone / 300) * (tone / 300)));
    EXPECT_NEAR(db(got / want), 0.0, 0.5) << tone << " Hz";
  }
}

// The squelch closes within 50 ms of the carrier's end, at any level of
// carrier and noise.
TEST(NfmGoals, SquelchClosesWithin50MsOfTheCarriersEnd) {
  struct Case {
    std::int32_t channel, rate;
    double cnr_db, amplitude;
  };
  for (const Case c : {Case{kFmNarrowHz, 48000, 30, kAmplitude}, Case{kFmNarrowHz, 48000, 15, kAmplitude},
                       Case{kFmNarrowHz, 16000, 30, 300}, Case{kFmWideHz, 48000, 30, kAmplitude},
                       Case{kFmWideHz, 24000, 20, 1000}}) {
    const double deviation = c.channel == kFmWideHz ? 5000 : 2500;
    const Iq carrier = test::fm_signal(c.amplitude, deviation, 1000, 0, c.rate, 1.0);
    const Iq silent{std::vector<double>(c.rate / 2), std::vector<double>(c.rate / 2)};
    const Iq all = test::concat(carrier, silent);
    const Iq s = test::sum(all, test::noise_for_cnr(c.amplitude * c.amplitude, c.cnr_db, c.channel,
                                                    c.rate, all.size(), 31));
    const std::vector<double> out = demodulate(CarrierDetector::kFm, c.channel, c.rate, s);
    std::size_t last = 0, first = out.size();
    for (std::size_t k = 0; k < out.size(); ++k) {
      if (out[k] != 0.0) {
        last = k;
        first = std::min(first, k);
      }
    }
    const double closed_after_ms = 1000.0 * (static_cast<double>(last + 1) / kAudioRate - 1.0);
    std::printf("NFM %d Hz channel at %d Hz, %.0f dB CNR: opens at %.1f ms, closes %.1f ms after "
                "the carrier's end\n",
                c.channel, c.rate, c.cnr_db, 1000.0 * first / kAudioRate, closed_after_ms);
    EXPECT_LT(first, at(0.1)) << "the squelch should open on the carrier";
    EXPECT_LE(closed_after_ms, 50.0);
    // Open all through the carrier once it opened.
    for (std::size_t k = at(0.1); k < at(0.99); ++k) ASSERT_NE(out[k], 0.0) << k;
  }
}

// A minute of noise alone, at levels from a whisper to loud, never opens
// the squelch; nor does digital silence.
TEST(NfmGoals, SquelchNeverOpensOnNoiseAlone) {
  struct Case {
    std::int32_t channel, rate;
    double noise_rms;
  };
  for (const Case c : {Case{kFmNarrowHz, 48000, 1.0}, Case{kFmNarrowHz, 48000, 3000.0},
                       Case{kFmNarrowHz, 16000, 100.0}, Case{kFmNarrowHz, 40000, 500.0},
                       Case{kFmWideHz, 48000, 30.0}, Case{kFmWideHz, 24000, 8000.0},
                       Case{kFmWideHz, 16000, 300.0}}) {
    // rms per component; the noise power over the band is twice its square.
    const double band_power = 2.0 * c.noise_rms * c.noise_rms;
    const Iq s = test::noise_for_cnr(band_power, 0.0, c.rate, c.rate, static_cast<std::size_t>(60) * c.rate,
                                     static_cast<std::uint64_t>(c.rate + c.channel) * 7 + 1);
    CarrierDemodulator d;
    ASSERT_TRUE(d.configure(CarrierDetector::kFm, c.channel, c.rate));
    const std::vector<double> out = demodulate(d, s);
    std::size_t opened = 0;
    for (double v : out) opened += v != 0.0;
    std::printf("NFM %d Hz channel at %d Hz, 60 s of noise (rms %.0f): %zu samples heard\n",
                c.channel, c.rate, c.noise_rms, opened);
    EXPECT_EQ(out.size(), static_cast<std::size_t>(60 * 8000));
    EXPECT_EQ(opened, 0u);
  }
  const Iq silence{std::vector<double>(48000 * 5), std::vector<double>(48000 * 5)};
  for (double v : demodulate(CarrierDetector::kFm, kFmNarrowHz, 48000, silence)) ASSERT_EQ(v, 0.0);
}

}  // namespace
}  // namespace zerbin
