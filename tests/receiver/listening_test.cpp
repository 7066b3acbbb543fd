// The listening extras in the receiver: the chain's hook after the frame
// loop, the output with everything off, low-latency playback through the
// queue (with its drift correction) and the latency worked out for display.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "dsp/signal_meter.h"
#include "receiver/playback_fifo.h"
#include "receiver/playback_latency.h"
#include "receiver_rig.h"

namespace zerbin::test {
namespace {

std::vector<std::int16_t> played(Receiver& rx, std::int32_t size) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size), 0xAA);
  rx.AudioOut1FillBuffer(buffer.data(), size);
  std::vector<std::int16_t> samples;
  for (std::int32_t j = 0; j + 1 < size; j += 2) {
    samples.push_back(static_cast<std::int16_t>(buffer[j] | (buffer[j + 1] << 8)));
  }
  return samples;
}

class ListeningReceiverTest : public TempFolderTest {
 protected:
  void start(Rig& rig) {
    write_file("zerbin.ini", ini_text(default_settings()));
    ASSERT_NO_THROW(rig.rx.initsys());
    rig.audio_out.BufferSize = 2000;  // as the window sets it
  }
  // One 125 ms buffer at 32000 Hz: a strong tone in the passband.
  std::vector<std::uint8_t> buffer(int index) {
    return frame_bytes(tone_frames(4000, 1234.0 + index, 32000, 9000));
  }
  Rig a, b;
};

ListeningSettings everything_on() {
  ListeningSettings s;
  s.agc = true;
  s.agc_speed = AgcSpeed::kFast;
  s.volume_db = 7;
  s.meter = true;
  s.noise_reduction = true;
  s.notch = true;
  s.noise_blanker = true;
  return s;
}

TEST_F(ListeningReceiverTest, SwitchedOnAndOffAgainTheOutputIsUntouched) {
  start(a);
  start(b);
  b.rx.listening.configure(everything_on());
  b.rx.set_latency_measured(true);
  b.rx.set_low_latency(true);
  b.rx.listening.configure(ListeningSettings{});
  b.rx.set_latency_measured(false);
  b.rx.set_low_latency(false);
  EXPECT_EQ(b.audio_out.BufferSize, 2000);
  for (int k = 0; k < 12; ++k) {
    if (k == 4) {
      a.rx.select_usb();
      b.rx.select_usb();
    }
    if (k == 8) {
      a.rx.select_cw();
      b.rx.select_cw();
    }
    std::vector<std::uint8_t> in_a = buffer(k), in_b = buffer(k);
    feed(a.rx, in_a);
    feed(b.rx, in_b);
    ASSERT_EQ(a.rx.out_samples, b.rx.out_samples) << "buffer " << k;
    ASSERT_EQ(played(a.rx, 2000), played(b.rx, 2000)) << "buffer " << k;
  }
}

TEST_F(ListeningReceiverTest, TheChainActsOnTheBlockAfterTheFrameLoop) {
  start(a);
  start(b);
  ListeningSettings louder;
  louder.volume_db = 20.0 * std::log10(2.0);  // x2
  b.rx.listening.configure(louder);
  std::vector<std::uint8_t> in_a = buffer(0), in_b = buffer(0);
  feed(a.rx, in_a);
  feed(b.rx, in_b);
  ASSERT_EQ(a.rx.out_count, b.rx.out_count);
  int differing = 0;
  for (int j = 0; j < a.rx.out_count; ++j) {
    const int doubled = std::clamp(2 * a.rx.out_samples[j], -32768, 32767);
    ASSERT_EQ(b.rx.out_samples[j], doubled) << j;
    differing += b.rx.out_samples[j] != a.rx.out_samples[j];
  }
  EXPECT_GT(differing, 900);
  // Samples beyond the block are not the chain's.
  EXPECT_EQ(a.rx.out_samples[1000], b.rx.out_samples[1000]);
}

TEST_F(ListeningReceiverTest, TheNotchStaysOutOfCw) {
  start(a);
  start(b);
  a.rx.select_cw();
  b.rx.select_cw();
  ListeningSettings notch;
  notch.notch = true;
  b.rx.listening.configure(notch);
  for (int k = 0; k < 4; ++k) {
    std::vector<std::uint8_t> in_a = buffer(k), in_b = buffer(k);
    feed(a.rx, in_a);
    feed(b.rx, in_b);
    ASSERT_EQ(a.rx.out_samples, b.rx.out_samples);
  }
}

TEST_F(ListeningReceiverTest, MeterReadsThePassbandBeforeTheVolume) {
  start(a);
  ListeningSettings s;
  s.meter = true;
  s.volume_db = -40;
  a.rx.listening.configure(s);
  std::vector<std::uint8_t> in = buffer(0);
  for (int k = 0; k < 3; ++k) feed(a.rx, in);
  // The block's own level, before the volume took 40 dB off.
  double sum = 0;
  Rig c;
  start(c);
  for (int k = 0; k < 3; ++k) feed(c.rx, in);
  for (int j = 0; j < c.rx.out_count; ++j) sum += double(c.rx.out_samples[j]) * c.rx.out_samples[j];
  const double expected = 10 * std::log10(2 * sum / c.rx.out_count / (32768.0 * 32768.0));
  EXPECT_NEAR(a.rx.listening.meter().level_dbfs(), expected, 0.1);
}

TEST_F(ListeningReceiverTest, LowLatencyRestartsPlaybackWithShortBuffersAndPlaysTheQueue) {
  start(a);
  const int starts_before = a.audio_out.starts;
  const std::int32_t block_bytes = a.audio_in.BufferSize;
  a.rx.set_low_latency(true);
  EXPECT_EQ(a.audio_out.starts, starts_before + 1);
  EXPECT_EQ(a.audio_out.BufferSize, 160);
  // Six of them: enough for the device to play on through a hold-up.
  EXPECT_EQ(a.audio_out.NumBuffers, 6);
  EXPECT_EQ(a.audio_in.wake_ups, 4);  // the input hands its frames on sooner
  EXPECT_EQ(a.audio_in.BufferSize, block_bytes);  // in the same blocks
  std::vector<std::uint8_t> in = buffer(0);
  feed(a.rx, in);
  const std::vector<std::int16_t> block(a.rx.out_samples.begin(), a.rx.out_samples.begin() + 1000);
  const std::int32_t target = a.rx.playback_fifo.target();
  std::vector<std::int16_t> heard;
  for (int k = 0; k < 20; ++k) {
    const std::vector<std::int16_t> part = played(a.rx, 160);
    heard.insert(heard.end(), part.begin(), part.end());
  }
  // The queue's target of silence, then the block in order.
  ASSERT_EQ(heard.size(), 1600u);
  EXPECT_TRUE(std::all_of(heard.begin(), heard.begin() + target, [](auto s) { return s == 0; }));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), heard.begin() + target));
  a.rx.set_low_latency(false);
  EXPECT_EQ(a.audio_out.BufferSize, 2000);
  EXPECT_EQ(a.audio_out.NumBuffers, 4);
  EXPECT_EQ(a.audio_in.wake_ups, 1);
}

// ---- The queue on its own --------------------------------------------------

struct DriftCase {
  const char* name;
  double output_speed;      // output clock against the input clock
  double block_jitter_s;    // each block comes up to this much late
  int burst_buffers;        // the output takes this many 10 ms buffers at once
  double burst_jitter_s;    // each burst comes up to this much late
};

// Blocks of 1000 every 125 ms of the input clock, playback buffers of 80
// (10 ms) of the output clock taken in bursts, both late by a random
// share of their jitter, for an hour. The input is a ramp of sample
// numbers (never 0), so every output sample can be checked: the next one,
// or one left out (a step of 2), or one repeated (a step of 0). The queue
// must never run dry; with one clock it must never correct; with two, only
// as many samples as the clocks drifted apart.
class FifoDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(FifoDrift, CorrectsOnlyTheDriftAndNeverRunsDry) {
  const DriftCase c = GetParam();
  constexpr std::int32_t kTarget = 320;
  constexpr int kModulus = 30000;
  PlaybackFifo fifo(kTarget);
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::int16_t> block(1000), out(80);
  std::int64_t pushed = 0, blocks = 0, bursts = 0;
  int previous = -1;
  std::int64_t steps_of_two = 0, steps_of_zero = 0, other_steps = 0, silent_after_start = 0;
  std::int32_t lowest = 1 << 30, highest = 0;
  const double seconds = 3600;
  double next_block = 0;
  double next_burst = 0.005;
  const auto at = [](double t) {
    return PlaybackFifo::clock::time_point{} +
           std::chrono::duration_cast<PlaybackFifo::clock::duration>(
               std::chrono::duration<double>(100.0 + t));
  };
  while (next_block < seconds) {
    if (next_block <= next_burst) {
      for (auto& s : block) s = static_cast<std::int16_t>(1 + (pushed++ % kModulus));
      fifo.push(block.data(), 1000, at(next_block));
      highest = std::max(highest, fifo.level());
      ++blocks;
      next_block = 0.125 * static_cast<double>(blocks) + c.block_jitter_s * unit(random);
    } else {
      for (int b = 0; b < c.burst_buffers; ++b) {
        fifo.pull(out.data(), 80, at(next_burst));
        lowest = std::min(lowest, fifo.level());
        for (std::int16_t s : out) {
          if (s == 0) {
            if (previous >= 0) ++silent_after_start;
            continue;  // the silence before the first block
          }
          if (previous >= 0) {
            const int step = (s - previous + kModulus) % kModulus;
            if (step == 2) ++steps_of_two;
            else if (step == 0) ++steps_of_zero;
            else if (step != 1) ++other_steps;
          }
          previous = s;
        }
      }
      ++bursts;
      next_burst = 0.005 + (0.010 * c.burst_buffers * static_cast<double>(bursts)) / c.output_speed +
                   c.burst_jitter_s * unit(random);
    }
  }
  // The input runs ahead of the output by this many samples a second.
  const double drift_per_s = 8000.0 * (1.0 - c.output_speed);
  const double drift_samples = std::abs(drift_per_s) * seconds;
  std::printf("measured: queue %s: level %d..%d, %lld dropped, %lld repeated (drift %.0f samples), "
              "drift measured %.3f/s (%.3f/s)\n",
              c.name, lowest, highest, static_cast<long long>(fifo.dropped()),
              static_cast<long long>(fifo.repeated()), drift_samples, fifo.measured_drift(),
              drift_per_s);
  EXPECT_EQ(fifo.ran_dry(), 0);
  EXPECT_EQ(silent_after_start, 0);
  EXPECT_EQ(other_steps, 0);
  // The queue's counts are what was heard.
  EXPECT_EQ(steps_of_two, fifo.dropped());
  EXPECT_EQ(steps_of_zero, fifo.repeated());
  EXPECT_LT(highest, kTarget + 1000 + 400);
  if (c.output_speed == 1.0) {
    EXPECT_EQ(fifo.dropped() + fifo.repeated(), 0);
    EXPECT_NEAR(fifo.measured_drift(), 0.0, 0.1);
  } else {
    // Each correction goes the drift's way, and they make up for it but
    // for the band the level may stray in.
    EXPECT_EQ(drift_per_s > 0 ? fifo.repeated() : fifo.dropped(), 0);
    EXPECT_NEAR(static_cast<double>(fifo.dropped() + fifo.repeated()), drift_samples,
                2 * PlaybackFifo::kOuterBand);
    EXPECT_NEAR(fifo.measured_drift(), drift_per_s, 0.1 + std::abs(drift_per_s) * 0.1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FifoDrift,
    ::testing::Values(DriftCase{"same_clock_even", 1.0, 0.0, 1, 0.0},
                      // A sound server that hands blocks on late and takes
                      // playback buffers two or three at a time: within
                      // the 40 ms the queue's target allows for.
                      DriftCase{"same_clock_jittery", 1.0, 0.010, 2, 0.004},
                      DriftCase{"same_clock_bursts_of_three", 1.0, 0.002, 3, 0.003},
                      // Sound cards keep within about 100 ppm of each
                      // other; twice that here.
                      DriftCase{"output_fast_200ppm", 1.0002, 0.008, 2, 0.003},
                      DriftCase{"output_slow_200ppm", 0.9998, 0.008, 2, 0.003},
                      DriftCase{"output_fast_50ppm", 1.00005, 0.0, 1, 0.0},
                      DriftCase{"output_slow_20ppm", 0.99998, 0.010, 2, 0.004}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaybackFifo, RunsDryWithSilenceAndStartsAgainWithALongerTarget) {
  PlaybackFifo fifo(100);
  std::vector<std::int16_t> block(50, 7), out(200, -1);
  fifo.push(block.data(), 50);
  fifo.pull(out.data(), 200);
  EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 100, [](auto s) { return s == 0; }));
  EXPECT_TRUE(std::all_of(out.begin() + 100, out.begin() + 150, [](auto s) { return s == 7; }));
  EXPECT_TRUE(std::all_of(out.begin() + 150, out.end(), [](auto s) { return s == 0; }));
  EXPECT_EQ(fifo.ran_dry(), 1);
  EXPECT_EQ(fifo.target(), 100 + PlaybackFifo::kTargetStep);
  fifo.push(block.data(), 50);
  EXPECT_EQ(fifo.level(), 100 + PlaybackFifo::kTargetStep + 50);
  // Never beyond the most, and back to the first target on a reset.
  for (int k = 0; k < 20; ++k) {
    fifo.pull(out.data(), 200);
    fifo.push(block.data(), 50);
    fifo.pull(out.data(), 200);
  }
  EXPECT_EQ(fifo.target(), PlaybackFifo::kMaxTarget);
  fifo.reset();
  EXPECT_EQ(fifo.target(), 100);
}

TEST(PlaybackLatency, AddsTheTimeSinceTheBlockAndEveryDelay) {
  using namespace std::chrono_literals;
  PlaybackLatency latency;
  const auto t0 = PlaybackLatency::clock::time_point{} + 100s;
  EXPECT_LT(latency.buffer_filled(1000, 0, 8000, t0), 0);  // no block yet
  latency.block_arrived(480, 48000, t0);                    // 10 ms in the input device
  // 30 ms later; 1000 samples (125 ms) ahead in the block; 320 frames
  // (40 ms) in the output device.
  EXPECT_NEAR(latency.buffer_filled(1000, 320, 8000, t0 + 30ms), 0.205, 1e-9);
  EXPECT_NEAR(latency.seconds(), 0.205, 1e-9);
  // The same block played again later tells nothing new.
  EXPECT_NEAR(latency.buffer_filled(1000, 320, 8000, t0 + 155ms, true), 0.205, 1e-9);
}

// ---- Noise blanker ------------------------------------------------------------

struct Impulses {
  const char* name;
  double per_second;  // 0: none
  double width_us;
  double above_db;  // each impulse's power above the tone's
  // What the impulses leave includes the gaps the blanker cuts into the
  // tone (as much power as the gaps' share of the time): impulses 20 or
  // 30 dB above it leave only a little more than that to take away.
  double min_cut_db = 20.0;
  double level_db = kBlankerDefaultDb;  // the blanker's level
};

constexpr double kRate = 32000;
constexpr double kToneHz = 1234;
constexpr double kToneAmplitude = 300;

// Three seconds at 32000 Hz: a tone, white noise 10 dB below it, and
// impulses of random complex noise under a rectangular envelope.
std::vector<std::uint8_t> recording(const Impulses& c, bool with_impulses) {
  std::mt19937 random(77);
  std::normal_distribution<double> normal(0.0, 1.0);
  const int count = static_cast<int>(3 * kRate);
  const double noise_rms = kToneAmplitude / std::sqrt(2.0) / std::sqrt(10.0);
  const double impulse_rms = kToneAmplitude * std::pow(10.0, c.above_db / 20.0) / std::sqrt(2.0);
  const int width = static_cast<int>(std::lround(c.width_us * 1e-6 * kRate));
  const int every = c.per_second > 0 ? static_cast<int>(kRate / c.per_second) : 0;
  std::vector<Frame> frames;
  for (int n = 0; n < count; ++n) {
    // Below the band's centre: heard at kToneHz in LSB, the mode at start.
    const double angle = -6.283185307179586 * kToneHz * n / kRate;
    double i = kToneAmplitude * std::cos(angle) + noise_rms * normal(random);
    double q = kToneAmplitude * std::sin(angle) + noise_rms * normal(random);
    const double ii = impulse_rms * normal(random), qq = impulse_rms * normal(random);
    // Impulses at a steady rate, a little off the buffers' edges.
    if (with_impulses && every > 0 && (n + 37) % every < width) {
      i += ii;
      q += qq;
    }
    frames.push_back({static_cast<std::int16_t>(std::clamp(std::lround(i), -32768L, 32767L)),
                      static_cast<std::int16_t>(std::clamp(std::lround(q), -32768L, 32767L))});
  }
  return frame_bytes(frames);
}

class BlankerFixture : public ListeningReceiverTest {
 protected:
  // The receiver's audio for the recording, in 125 ms buffers.
  std::vector<double> audio(const std::vector<std::uint8_t>& bytes, bool blanker,
                            std::int64_t* blanked = nullptr, double level_db = kBlankerDefaultDb) {
    Rig rig;
    start(rig);
    ListeningSettings s;
    s.noise_blanker = blanker;
    s.blanker_db = level_db;
    rig.rx.listening.configure(s);
    std::vector<double> out;
    for (std::size_t at = 0; at < bytes.size(); at += 16000) {
      std::vector<std::uint8_t> buffer(bytes.begin() + at, bytes.begin() + at + 16000);
      feed(rig.rx, buffer);
      out.insert(out.end(), rig.rx.out_samples.begin(), rig.rx.out_samples.begin() + rig.rx.out_count);
    }
    if (blanked) *blanked = rig.rx.blanker().blanked_frames();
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
    const double angle = 6.283185307179586 * kToneHz * static_cast<double>(n) / 8000.0;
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
  const std::vector<double> clean_off = audio(clean, false), noisy_off = audio(noisy, false);
  std::int64_t blanked = 0;
  const std::vector<double> clean_on = audio(clean, true, nullptr, c.level_db);
  const std::vector<double> noisy_on = audio(noisy, true, &blanked, c.level_db);
  const double cut = 10 * std::log10(difference_energy(noisy_off, clean_off) /
                                     difference_energy(noisy_on, clean_on));
  const double tone = 10 * std::log10(tone_power(noisy_on) / tone_power(clean_off));
  std::printf("measured: blanker %s: impulses -%.1f dB, tone %+.2f dB (%.1f %% of the frames blanked)\n", c.name, cut, tone, 100.0 * blanked / (3 * kRate));
  EXPECT_GE(cut, c.min_cut_db);
  EXPECT_LT(std::abs(tone), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Table, BlankerTest,
                         ::testing::Values(Impulses{"100_per_s_50us_40dB", 100, 50, 40},
                                           Impulses{"100_per_s_200us_40dB", 100, 200, 40},
                                           Impulses{"100_per_s_500us_40dB", 100, 500, 40},
                                           Impulses{"10_per_s_2ms_60dB", 10, 2000, 60},
                                           Impulses{"200_per_s_50us_60dB", 200, 50, 60},
                                           Impulses{"50_per_s_500us_30dB_level12", 50, 500, 30, 15, 12},
                                           Impulses{"200_per_s_100us_20dB_level12", 200, 100, 20, 6, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without impulses the blanker blanks nothing and the audio keeps its
// level (to 0.1 dB); the tone and noise only come a few ms later.
TEST_F(BlankerFixture, WithoutImpulsesNothingIsBlanked) {
  const auto clean = recording(Impulses{"none", 0, 0, 0}, false);
  std::int64_t blanked = -1;
  const std::vector<double> off = audio(clean, false), on = audio(clean, true, &blanked);
  double p_off = 0, p_on = 0;
  for (std::size_t n = off.size() - 16000; n < off.size(); ++n) {
    p_off += off[n] * off[n];
    p_on += on[n] * on[n];
  }
  const double change = 10 * std::log10(p_on / p_off);
  std::printf("measured: blanker without impulses: %+.3f dB, %lld frames blanked\n", change,
              static_cast<long long>(blanked));
  EXPECT_EQ(blanked, 0);
  EXPECT_LT(std::abs(change), 0.1);
}

// A station 40 dB stronger keying up is a signal, not an impulse: nothing
// of it is blanked.
TEST_F(BlankerFixture, AStrongSignalComingUpIsNotCut) {
  std::vector<Frame> frames;
  for (int n = 0; n < static_cast<int>(2 * kRate); ++n) {
    const double amplitude = n < kRate ? 200.0 : 20000.0;
    const double angle = -6.283185307179586 * kToneHz * n / kRate;
    frames.push_back({static_cast<std::int16_t>(std::lround(amplitude * std::cos(angle))),
                      static_cast<std::int16_t>(std::lround(amplitude * std::sin(angle)))});
  }
  std::int64_t blanked = -1;
  audio(frame_bytes(frames), true, &blanked);
  EXPECT_EQ(blanked, 0);
}

// The blanker is the signal chain's first stage: it blanks its own copy of
// the frames, so the buffer the sound card filled stays as recorded (for
// the image-rejection measurement and anyone else reading it); switched
// off again, the next buffer's audio is the plain receiver's to the bit.
TEST_F(BlankerFixture, BlanksACopyAndSwitchedOffIsThePlainPathAgain) {
  const auto noisy = recording(Impulses{"100_per_s_200us_40dB", 100, 200, 40}, true);
  Rig plain, rig;
  start(plain);
  start(rig);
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

// ---- S-meter -------------------------------------------------------------------

struct MeterInput {
  double input_dbfs;    // the tone's level at the sound card (I and Q peaks)
  double offset_dbm;    // the user's calibration: dBm at the antenna for 0 dBFS
  const char* s_units;  // S9 = -73 dBm, 6 dB an S-unit
};

class SMeterTable : public ::testing::WithParamInterface<MeterInput>, public ListeningReceiverTest {};

// A tone of known level at the input, in the passband, reads its level in
// dBm at the antenna (input dBFS + calibration) within 0.3 dB, and the
// S-units that level is.
TEST_P(SMeterTable, ReadsTheInputLevelPlusTheCalibration) {
  const MeterInput c = GetParam();
  start(a);
  ListeningSettings s;
  s.meter = true;
  a.rx.listening.configure(s);
  const double amplitude = 32768.0 * std::pow(10.0, c.input_dbfs / 20.0);
  std::vector<Frame> frames;
  for (int n = 0; n < 3 * 4000; ++n) {
    const double angle = -6.283185307179586 * 1234.0 * n / 32000.0;  // heard in LSB
    frames.push_back({static_cast<std::int16_t>(std::lround(amplitude * std::cos(angle))),
                      static_cast<std::int16_t>(std::lround(amplitude * std::sin(angle)))});
  }
  std::vector<std::uint8_t> bytes = frame_bytes(frames);
  for (std::size_t at = 0; at < bytes.size(); at += 16000) {
    std::vector<std::uint8_t> buffer(bytes.begin() + at, bytes.begin() + at + 16000);
    feed(a.rx, buffer);
  }
  const double dbm = meter_dbm(a.rx.listening.meter().level_dbfs(), c.offset_dbm);
  std::printf("measured: S-meter %.0f dBFS in, calibration %.0f dBm: %.2f dBm, %s\n", c.input_dbfs,
              c.offset_dbm, dbm, s_units_text(dbm).c_str());
  EXPECT_NEAR(dbm, c.input_dbfs + c.offset_dbm, 0.3);
  EXPECT_EQ(s_units_text(dbm), c.s_units);
}

INSTANTIATE_TEST_SUITE_P(Table, SMeterTable,
                         ::testing::Values(MeterInput{-40, -33, "S9"},       // -73 dBm
                                           MeterInput{-20, -33, "S9+20"},    // -53 dBm
                                           MeterInput{-6, -33, "S9+34"},     // -39 dBm
                                           MeterInput{-52, -33, "S7"},       // -85 dBm
                                           MeterInput{-70, -33, "S4"},       // -103 dBm
                                           MeterInput{-30, -43, "S9"},       // -73 dBm
                                           MeterInput{-60, -20, "S8"}));     // -80 dBm: 7.83

}  // namespace
}  // namespace zerbin::test
