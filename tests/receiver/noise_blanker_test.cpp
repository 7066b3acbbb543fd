// The noise blanker in the receiver: impulses of the kinds power lines and
// ignitions make (50 us to 2 ms, 20 to 60 dB above the signal, 10 to 200
// a second) taken out of a tone's audio at both ends of the input rates,
// nothing changed where there are none, a strong station never cut, and
// the sound card's buffer left as recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "receiver_rig.h"

namespace zerbin::test {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kToneHz = 1234;
constexpr double kToneAmplitude = 300;

enum class Shape {
  kBurst,    // random complex noise under a rectangular envelope
  kRinging,  // a decaying oscillation at a random frequency (down 43 dB at its end)
};

struct Impulses {
  std::string name;
  double per_second;  // 0: none
  double width_us;
  double above_db;  // each impulse's (peak) power above the tone's
  double min_cut_db = 20.0;
  double level_db = kBlankerDefaultDb;  // the blanker's level
  double rate = 32000;
  Shape shape = Shape::kBurst;
  bool jitter = false;  // intervals drawn from 0.5 to 1.5 times the mean
};

// Three seconds at the case's rate: a tone (heard at kToneHz in LSB, the
// mode at start), white noise 10 dB below it, and the impulses.
std::vector<std::uint8_t> recording(const Impulses& c, bool with_impulses) {
  std::mt19937 random(77);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const int count = static_cast<int>(3 * c.rate);
  const double noise_rms = kToneAmplitude / std::sqrt(2.0) / std::sqrt(10.0);
  const double impulse_amplitude = kToneAmplitude * std::pow(10.0, c.above_db / 20.0);
  const int width = std::max(1, static_cast<int>(std::lround(c.width_us * 1e-6 * c.rate)));
  const double every = c.per_second > 0 ? c.rate / c.per_second : 0;
  int next = 37;  // a little off the buffers' edges
  int start = -width;
  double ring_hz = 0;
  std::vector<Frame> frames;
  for (int n = 0; n < count; ++n) {
    const double angle = -kTwoPi * kToneHz * n / c.rate;
    std::complex<double> x = kToneAmplitude * std::polar(1.0, angle) +
                             noise_rms * std::complex<double>(normal(random), normal(random));
    const std::complex<double> burst(normal(random), normal(random));
    if (every > 0 && n == next) {
      start = n;
      ring_hz = (uniform(random) - 0.5) * c.rate;
      next += static_cast<int>(std::lround(every * (c.jitter ? 0.5 + uniform(random) : 1.0)));
    }
    if (with_impulses && n - start < width) {
      const int t = n - start;
      x += c.shape == Shape::kBurst
               ? impulse_amplitude / std::sqrt(2.0) * burst
               : impulse_amplitude * std::exp(-5.0 * t / width) * std::polar(1.0, kTwoPi * ring_hz * t / c.rate);
    }
    frames.push_back({static_cast<std::int16_t>(std::clamp(std::lround(x.real()), -32768L, 32767L)),
                      static_cast<std::int16_t>(std::clamp(std::lround(x.imag()), -32768L, 32767L))});
  }
  return frame_bytes(frames);
}

class BlankerFixture : public TempFolderTest {
 protected:
  void start(Rig& rig, double rate) {
    const std::string hz = std::to_string(static_cast<int>(rate));
    write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", hz.c_str())));
    ASSERT_NO_THROW(rig.rx.initsys());
  }
  // The receiver's audio for the recording, in 125 ms buffers; `blanked`
  // counts the frames blanked in the last two seconds, the stretch the
  // measurements below look at.
  std::vector<double> audio(const std::vector<std::uint8_t>& bytes, double rate, bool blanker,
                            std::int64_t* blanked = nullptr, double level_db = kBlankerDefaultDb) {
    Rig rig;
    start(rig, rate);
    ListeningSettings s;
    s.noise_blanker = blanker;
    s.blanker_db = level_db;
    rig.rx.listening.configure(s);
    const std::size_t buffer_bytes = static_cast<std::size_t>(rate) / 2;
    const std::size_t last_two_seconds = bytes.size() - 16 * buffer_bytes;
    std::vector<double> out;
    for (std::size_t at = 0; at + buffer_bytes <= bytes.size(); at += buffer_bytes) {
      if (at == last_two_seconds && blanked) *blanked = -rig.rx.blanker().blanked_frames();
      std::vector<std::uint8_t> buffer(bytes.begin() + at, bytes.begin() + at + buffer_bytes);
      feed(rig.rx, buffer);
      out.insert(out.end(), rig.rx.out_samples.begin(), rig.rx.out_samples.begin() + rig.rx.out_count);
    }
    if (blanked) *blanked += rig.rx.blanker().blanked_frames();
    return out;
  }
};

// The table of impulse kinds; a fixture of its own, since a test of a
// parameterised fixture must itself take the parameter.
class BlankerTest : public ::testing::WithParamInterface<Impulses>, public BlankerFixture {};

// Energy of a - b over the last two seconds.
double difference_energy(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (std::size_t n = a.size() - 16000; n < a.size(); ++n) sum += (a[n] - b[n]) * (a[n] - b[n]);
  return sum;
}

// Power of the tone in the last two seconds (a whole number of its cycles).
double tone_power(const std::vector<double>& x) {
  double re = 0, im = 0;
  for (std::size_t n = x.size() - 16000; n < x.size(); ++n) {
    const double angle = kTwoPi * kToneHz * static_cast<double>(n) / 8000.0;
    re += x[n] * std::cos(angle);
    im += x[n] * std::sin(angle);
  }
  return 2 * (re * re + im * im) / (16000.0 * 16000.0);
}

// The impulses' share of the audio (the output with them less the output
// without them, each with the blanker as set) at least 20 dB down; the
// tone within 1 dB of the tone heard without impulses or blanker.
TEST_P(BlankerTest, ImpulsesDown20dBToneWithin1dB) {
  const Impulses c = GetParam();
  const auto clean = recording(c, false), noisy = recording(c, true);
  const std::vector<double> clean_off = audio(clean, c.rate, false);
  const std::vector<double> noisy_off = audio(noisy, c.rate, false);
  std::int64_t blanked = 0;
  const std::vector<double> clean_on = audio(clean, c.rate, true, nullptr, c.level_db);
  const std::vector<double> noisy_on = audio(noisy, c.rate, true, &blanked, c.level_db);
  const double cut = 10 * std::log10(difference_energy(noisy_off, clean_off) /
                                     difference_energy(noisy_on, clean_on));
  const double tone = 10 * std::log10(tone_power(noisy_on) / tone_power(clean_off));
  std::printf("measured: blanker %s: impulses -%.1f dB, tone %+.2f dB (%.1f %% of the frames blanked)\n",
              c.name.c_str(), cut, tone, 100.0 * static_cast<double>(blanked) / (2 * c.rate));
  EXPECT_GE(cut, c.min_cut_db);
  EXPECT_LT(std::abs(tone), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, BlankerTest,
                         ::testing::Values(Impulses{"100_per_s_50us_40dB", 100, 50, 40},
                                           Impulses{"100_per_s_200us_40dB", 100, 200, 40},
                                           Impulses{"100_per_s_500us_40dB", 100, 500, 40},
                                           Impulses{"10_per_s_2ms_60dB", 10, 2000, 60},
                                           Impulses{"200_per_s_50us_60dB", 200, 50, 60},
                                           Impulses{"50_per_s_500us_30dB_level12", 50, 500, 30, 20, 12},
                                           Impulses{"200_per_s_100us_20dB_level12", 200, 100, 20, 20, 12}),
                         [](const auto& info) { return info.param.name; });

// The whole range the blanker is for, at the lowest and the highest input
// rate: 50 us to 2 ms, 10 to 200 a second, 20 to 60 dB above the tone
// (20 dB with the level at 12 dB, since at 20 dB such clicks are the
// level itself), as noise bursts at a steady rate; then decaying ringing
// and bursts at random intervals. A burst of noise one or two frames long
// is now and then weak enough to pass under the level (at 12 dB, about
// 1.5 % of the energy of bursts 20 dB up): there 15 dB.
std::vector<Impulses> goal_range() {
  std::vector<Impulses> cases;
  const auto add = [&cases](double rate, double width, double per_second, double above, Shape shape,
                            bool jitter) {
    Impulses c;
    c.rate = rate;
    c.width_us = width;
    c.per_second = per_second;
    c.above_db = above;
    c.level_db = above <= 20 ? 12 : kBlankerDefaultDb;
    if (above <= 20 && width * 1e-6 * rate < 2.5) c.min_cut_db = 15;
    c.shape = shape;
    c.jitter = jitter;
    c.name = std::to_string(static_cast<int>(rate)) + "Hz_" + std::to_string(static_cast<int>(per_second)) +
             "_per_s_" + std::to_string(static_cast<int>(width)) + "us_" +
             std::to_string(static_cast<int>(above)) + "dB" + (shape == Shape::kRinging ? "_ringing" : "") +
             (jitter ? "_random" : "");
    cases.push_back(c);
  };
  for (double rate : {16000.0, 48000.0}) {
    for (double width : {50.0, 200.0, 1000.0, 2000.0}) {
      for (double per_second : {10.0, 100.0, 200.0}) {
        for (double above : {20.0, 40.0, 60.0}) add(rate, width, per_second, above, Shape::kBurst, false);
      }
      add(rate, width, 100, 40, Shape::kRinging, false);
      add(rate, width, 200, 60, Shape::kRinging, false);
      add(rate, width, 100, 40, Shape::kBurst, true);
      add(rate, width, 200, 40, Shape::kBurst, true);
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Goal, BlankerTest, ::testing::ValuesIn(goal_range()),
                         [](const auto& info) { return info.param.name; });

// A strong station 40 dB over the tone for the first half second, then gone,
// while clicks 50 dB over the tone go on, 100 a second, 500 us each: the
// clicks must not keep the blanker's level up after the station left (its
// average had taken the station's level; clicks it does not catch would
// hold it there for as long as they last). Over the last two seconds they
// are down 20 dB again.
TEST_F(BlankerFixture, ClicksAreCaughtAgainAfterAStrongStationLeaves) {
  constexpr double kRate = 48000;
  const auto make = [](bool clicks) {
    std::mt19937 random(9);
    std::normal_distribution<double> normal(0.0, 1.0);
    constexpr double kTone = 100;
    std::vector<Frame> frames;
    for (int n = 0; n < static_cast<int>(3 * kRate); ++n) {
      std::complex<double> x = kTone * std::polar(1.0, -kTwoPi * kToneHz * n / kRate) +
                               kTone / std::sqrt(20.0) * std::complex<double>(normal(random), normal(random));
      if (n < kRate / 2) x += 100 * kTone * std::polar(1.0, kTwoPi * 9000.0 * n / kRate);  // off the passband
      const std::complex<double> burst(normal(random), normal(random));
      if (clicks && (n + 37) % 480 < 24) x += kTone * std::pow(10.0, 50.0 / 20.0) / std::sqrt(2.0) * burst;
      frames.push_back({static_cast<std::int16_t>(std::clamp(std::lround(x.real()), -32768L, 32767L)),
                        static_cast<std::int16_t>(std::clamp(std::lround(x.imag()), -32768L, 32767L))});
    }
    return frame_bytes(frames);
  };
  const auto clean = make(false), noisy = make(true);
  const double cut = 10 * std::log10(difference_energy(audio(noisy, kRate, false), audio(clean, kRate, false)) /
                                     difference_energy(audio(noisy, kRate, true), audio(clean, kRate, true)));
  std::printf("measured: blanker after a strong station left: impulses -%.1f dB\n", cut);
  EXPECT_GE(cut, 20.0);
}

// A signal coming up out of digital silence (a recording's quiet start)
// stands above the silence for longer than a click and passes as a
// signal; the clicks riding on it as it comes up are blanked all the same.
// A real signal on I alone (its power dips to nothing twice a cycle),
// starting just before a click, with 100 clicks a second, 100 us, 40 dB
// over it throughout. Every click goes: the one on the signal's first
// moments left alone would show at about -35 dB.
TEST_F(BlankerFixture, ClicksOnASignalComingUpOutOfSilenceAreBlanked) {
  constexpr double kRate = 48000;
  const auto make = [](bool clicks) {
    std::mt19937 random(4);
    std::normal_distribution<double> normal(0.0, 1.0);
    constexpr double kAmplitude = 1000;
    std::vector<Frame> frames;
    for (int n = 0; n < static_cast<int>(3 * kRate); ++n) {
      const double t = n / kRate;
      // It starts 30 frames before a click.
      std::complex<double> x = n < 71952 ? 0.0 : kAmplitude * (std::cos(kTwoPi * 700.0 * t) + 0.5 * std::cos(kTwoPi * 1900.0 * t));
      const std::complex<double> burst(normal(random), normal(random));
      if (clicks && (n + 18) % 480 < 5) x += kAmplitude * 100.0 / std::sqrt(2.0) * burst;
      frames.push_back({static_cast<std::int16_t>(std::clamp(std::lround(x.real()), -32768L, 32767L)),
                        static_cast<std::int16_t>(std::clamp(std::lround(x.imag()), -32768L, 32767L))});
    }
    return frame_bytes(frames);
  };
  const auto clean = make(false), noisy = make(true);
  const double cut = 10 * std::log10(difference_energy(audio(noisy, kRate, false), audio(clean, kRate, false)) /
                                     difference_energy(audio(noisy, kRate, true), audio(clean, kRate, true)));
  std::printf("measured: blanker on a signal coming up out of silence: impulses -%.1f dB\n", cut);
  EXPECT_GE(cut, 45.0);
}

// ---- Without impulses ----------------------------------------------------------

enum class Plain { kTone, kToneInNoise, kNoise, kVoice };

struct PlainSignal {
  const char* name;
  Plain kind;
  double rate;
};

// Three seconds of a signal without impulses: a tone, the tone with white
// noise 10 dB below it, white noise alone, or an LSB voice (voiced
// syllables four a second, the pitch gliding about 150 Hz, its harmonics
// in phase as a glottis makes them, so the voice comes in peaks once a
// pitch period, and 300..2700 Hz shaped by a formant).
std::vector<std::uint8_t> plain_recording(const PlainSignal& c) {
  std::mt19937 random(5);
  std::normal_distribution<double> normal(0.0, 1.0);
  const int count = static_cast<int>(3 * c.rate);
  const double noise_rms = kToneAmplitude / std::sqrt(2.0) / std::sqrt(10.0);
  double pitch_phase = 0;
  std::vector<Frame> frames;
  for (int n = 0; n < count; ++n) {
    const double t = n / c.rate;
    std::complex<double> x;
    if (c.kind == Plain::kTone || c.kind == Plain::kToneInNoise) {
      x = kToneAmplitude * std::polar(1.0, -kTwoPi * kToneHz * t);
    }
    if (c.kind == Plain::kToneInNoise || c.kind == Plain::kNoise) {
      x += noise_rms * std::complex<double>(normal(random), normal(random));
    }
    if (c.kind == Plain::kVoice) {
      const double pitch = 150.0 * (1.0 + 0.15 * std::sin(kTwoPi * 0.7 * t));
      pitch_phase += kTwoPi * pitch / c.rate;
      const double syllable = std::fmod(t * 4.0, 1.0);  // 0.2 s voiced, 0.05 s pause
      const double envelope = syllable < 0.8 ? std::pow(std::sin(kTwoPi * 0.5 * syllable / 0.8), 2) : 0.0;
      const double formant = 500.0 + 400.0 * std::floor(std::fmod(t * 4.0, 4.0));
      for (int k = 1; k * pitch < 2700.0; ++k) {
        if (k * pitch < 300.0) continue;
        const double f = k * pitch;
        const double gain = 1.0 / (1.0 + std::pow((f - formant) / 300.0, 2)) + 0.1;
        x += 400.0 * envelope * gain * std::polar(1.0, -k * pitch_phase);
      }
    }
    frames.push_back({static_cast<std::int16_t>(std::clamp(std::lround(x.real()), -32768L, 32767L)),
                      static_cast<std::int16_t>(std::clamp(std::lround(x.imag()), -32768L, 32767L))});
  }
  return frame_bytes(frames);
}

class BlankerWithoutImpulses : public ::testing::WithParamInterface<PlainSignal>, public BlankerFixture {};

// Without impulses the audio keeps its level to 0.1 dB at the blanker's
// default level; once its average has settled, a tone, alone or in
// noise, and noise have no frame blanked at all.
TEST_P(BlankerWithoutImpulses, TheAudioKeepsItsLevel) {
  const PlainSignal c = GetParam();
  const auto recorded = plain_recording(c);
  std::int64_t blanked = -1;
  const std::vector<double> off = audio(recorded, c.rate, false), on = audio(recorded, c.rate, true, &blanked);
  double p_off = 0, p_on = 0;
  for (std::size_t n = off.size() - 16000; n < off.size(); ++n) {
    p_off += off[n] * off[n];
    p_on += on[n] * on[n];
  }
  const double change = 10 * std::log10(p_on / p_off);
  std::printf("measured: blanker without impulses, %s: %+.3f dB, %lld frames blanked\n", c.name, change,
              static_cast<long long>(blanked));
  EXPECT_LT(std::abs(change), 0.1);
  if (c.kind != Plain::kVoice) {
    EXPECT_EQ(blanked, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BlankerWithoutImpulses,
                         ::testing::Values(PlainSignal{"tone_16000Hz", Plain::kTone, 16000},
                                           PlainSignal{"tone_in_noise_32000Hz", Plain::kToneInNoise, 32000},
                                           PlainSignal{"tone_in_noise_48000Hz", Plain::kToneInNoise, 48000},
                                           PlainSignal{"noise_16000Hz", Plain::kNoise, 16000},
                                           PlainSignal{"noise_48000Hz", Plain::kNoise, 48000},
                                           PlainSignal{"voice_16000Hz", Plain::kVoice, 16000},
                                           PlainSignal{"voice_48000Hz", Plain::kVoice, 48000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A station 40 dB stronger keying up is a signal, not an impulse: nothing
// of it is blanked.
TEST_F(BlankerFixture, AStrongSignalComingUpIsNotCut) {
  constexpr double kRate = 32000;
  std::vector<Frame> frames;
  for (int n = 0; n < static_cast<int>(2 * kRate); ++n) {
    const double amplitude = n < kRate ? 200.0 : 20000.0;
    const double angle = -kTwoPi * kToneHz * n / kRate;
    frames.push_back({static_cast<std::int16_t>(std::lround(amplitude * std::cos(angle))),
                      static_cast<std::int16_t>(std::lround(amplitude * std::sin(angle)))});
  }
  std::int64_t blanked = -1;
  audio(frame_bytes(frames), kRate, true, &blanked);
  EXPECT_EQ(blanked, 0);
}

// The blanker is the signal chain's first stage: it blanks its own copy of
// the frames, so the buffer the sound card filled stays as recorded (for
// the image-rejection measurement and anyone else reading it); switched
// off again, the next buffer's audio is the plain receiver's to the bit.
TEST_F(BlankerFixture, BlanksACopyAndSwitchedOffIsThePlainPathAgain) {
  Impulses c;
  c.per_second = 100;
  c.width_us = 200;
  c.above_db = 40;
  const auto noisy = recording(c, true);
  Rig plain, rig;
  start(plain, c.rate);
  start(rig, c.rate);
  ListeningSettings on;
  on.noise_blanker = true;
  for (std::size_t at = 0, buffer = 0; at < noisy.size(); at += 16000, ++buffer) {
    // On for the first two seconds, off for the last.
    rig.rx.listening.configure(buffer < 16 ? on : ListeningSettings{});
    const std::vector<std::uint8_t> as_recorded(noisy.begin() + at, noisy.begin() + at + 16000);
    std::vector<std::uint8_t> a = as_recorded, b = as_recorded;
    feed(plain.rx, a);
    feed(rig.rx, b);
    EXPECT_EQ(b, as_recorded) << "buffer " << buffer;
    const bool same = plain.rx.out_count == rig.rx.out_count &&
                      std::equal(plain.rx.out_samples.begin(),
                                 plain.rx.out_samples.begin() + plain.rx.out_count,
                                 rig.rx.out_samples.begin());
    // The buffer in which it goes off still starts with the blanked,
    // delayed frames in the filters; from the next on nothing is left.
    if (buffer < 16) {
      EXPECT_FALSE(same) << "buffer " << buffer;
    } else if (buffer >= 17) {
      EXPECT_TRUE(same) << "buffer " << buffer;
    }
  }
  EXPECT_GT(rig.rx.blanker().blanked_frames(), 0);
}

}  // namespace
}  // namespace zerbin::test
