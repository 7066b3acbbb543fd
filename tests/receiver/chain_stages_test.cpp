// The receiver's block stages alone, each against the frame-by-frame form
// it stands for, on every instruction set the processor runs: the input
// gain and trim pair against fir_step per frame, the oscillator and mixer
// against demod's oscillator, the detector against the mode's per-sample
// detection; and the mode as the signal path reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/dspfil.h"
#include "dsp/sideband_detector.h"
#include "dsp/sin_cos_fast.h"
#include "platform/numtext/int32_arith.h"
#include "receiver/mode.h"
#include "receiver/detector_stage.h"
#include "receiver/input_trim_stage.h"
#include "receiver/nco.h"
#include "receiver/oscillator_mixer_stage.h"
#include "receiver_rig.h"

namespace zerbin::test {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same_bits(const FilterArray& a, const FilterArray& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

const SimdLevel kLevels[] = {SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512};

std::vector<Frame> random_frames(std::size_t count, std::mt19937& random) {
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::vector<Frame> frames(count);
  for (Frame& f : frames) {
    f = {static_cast<std::int16_t>(value(random)), static_cast<std::int16_t>(value(random))};
  }
  return frames;
}

// ---------------------------------------------------------------------------
// Input gain and trim pair

struct TrimCase {
  double gain;
  std::int32_t delay;  // 0.1 us
  std::int32_t rate;
};

class InputTrimStageTest : public ::testing::TestWithParam<std::tuple<TrimCase, SimdLevel>> {};

TEST_P(InputTrimStageTest, EqualsGainAndFirStepPerFrame) {
  const auto [c, level] = GetParam();
  if (!simd_level_supported(level)) GTEST_SKIP() << simd_level_name(level) << " not available";
  ReceiverState state;
  state.iq_gain = c.gain;
  FilterArray coef_i{}, coef_q{}, line_i{}, line_q{};
  design_delay_pair(kTrimTaps, c.delay, c.rate, coef_q, coef_i);
  FilterArray step_i = line_i, step_q = line_q;
  InputTrimStage stage(state, coef_i, line_i, coef_q, line_q);
  stage.use(fir_rows_for(level));
  std::mt19937 random(static_cast<unsigned>(c.delay + 1000));

  for (const std::int32_t m : {3, 1024, 1, 40, 41, 777}) {
    SCOPED_TRACE("block of " + std::to_string(m));
    const std::vector<Frame> frames = random_frames(static_cast<std::size_t>(m), random);
    const std::vector<std::uint8_t> bytes = frame_bytes(frames);
    const IqBlock out = stage.process(bytes.data(), m);
    ASSERT_EQ(out.count, m);
    for (std::int32_t j = 0; j < m; ++j) {
      const Frame& f = frames[static_cast<std::size_t>(j)];
      const double q = fir_step(coef_q, step_q, kTrimTaps, f.q);
      const double i = fir_step(coef_i, step_i, kTrimTaps, f.i * c.gain);
      ASSERT_TRUE(same_bits(out.i[j], i)) << "frame " << j << ", I";
      ASSERT_TRUE(same_bits(out.q[j], q)) << "frame " << j << ", Q";
    }
    EXPECT_TRUE(same_bits(line_i, step_i)) << "I delay line";
    EXPECT_TRUE(same_bits(line_q, step_q)) << "Q delay line";
  }
}

// The gain on I alone (Q's filter gets the raw sample), a skew either way,
// at the lowest and the highest rate.
INSTANTIATE_TEST_SUITE_P(
    Table, InputTrimStageTest,
    ::testing::Combine(::testing::Values(TrimCase{1.0, 0, 48000}, TrimCase{0.83, 37, 48000},
                                         TrimCase{1.37, -150, 8000}, TrimCase{-2.0, 5, 32000}),
                       ::testing::ValuesIn(kLevels)),
    [](const auto& info) {
      const TrimCase c = std::get<0>(info.param);
      return "gain" + std::to_string(static_cast<int>(c.gain * 100 + 1000)) + "_delay" +
             std::to_string(c.delay + 1000) + "_r" + std::to_string(c.rate) + "_" +
             simd_level_name(std::get<1>(info.param));
    });

// ---------------------------------------------------------------------------
// Oscillator and mixer

struct OscillatorCase {
  const char* name;
  std::int32_t tune_offset;
  std::int32_t rate;
  std::uint32_t phase;  // before the first block
};

class OscillatorMixerStageTest
    : public ::testing::TestWithParam<std::tuple<OscillatorCase, SimdLevel>> {};

// demod's oscillator and mixer on every frame: the phase advance (the
// signed product's low 32 bits), the angle, the C library's sine and
// cosine, the mixer.
TEST_P(OscillatorMixerStageTest, EqualsTheOscillatorPerFrame) {
  const auto& [c, level] = GetParam();
  if (!simd_level_supported(level)) GTEST_SKIP() << simd_level_name(level) << " not available";
  ReceiverState state;
  state.tune_offset = c.tune_offset;
  state.nco_step = static_cast<std::int32_t>(std::nearbyint(4294967295.0 / c.rate));
  std::uint32_t phase = c.phase;
  double angle = 0.0, sine = 0.0, cosine = 0.0;
  OscillatorMixerStage stage(state, {phase, angle, sine, cosine});
  stage.use(sin_cos_for(level), sin_cos_fast_for(level));
  // The carrier modes' way through the same stage, on its own oscillator.
  std::uint32_t carrier_phase = c.phase;
  double carrier_angle = 0.0, carrier_sine = 0.0, carrier_cosine = 0.0;
  OscillatorMixerStage carrier(state, {carrier_phase, carrier_angle, carrier_sine, carrier_cosine});
  carrier.use(sin_cos_for(level), sin_cos_fast_for(level));
  std::uint32_t step_phase = c.phase;
  std::mt19937 random(static_cast<unsigned>(c.tune_offset + 20000));
  std::uniform_int_distribution<int> value(-40000, 40000);

  for (const std::int32_t m : {1024, 1, 333, 1024}) {
    SCOPED_TRACE("block of " + std::to_string(m));
    std::vector<double> in_i(static_cast<std::size_t>(m)), in_q(in_i.size());
    for (std::size_t j = 0; j < in_i.size(); ++j) {
      in_i[j] = value(random);
      in_q[j] = value(random);
    }
    std::vector<double> out_i(in_i.size() + 1, -1.0), out_q(in_i.size() + 1, -1.0);
    stage.process({in_i.data(), in_q.data(), m}, out_i.data(), out_q.data());
    // The carrier's way: the exact mixer on the last 100 frames only.
    const std::int32_t exact_from = std::max(0, m - 100);
    std::vector<double> exact_i(out_i.size(), -1.0), exact_q(out_i.size(), -1.0);
    std::vector<double> fast_iq(2 * out_i.size(), -1.0);
    carrier.process_carrier({in_i.data(), in_q.data(), m}, exact_from, exact_i.data(),
                            exact_q.data(), fast_iq.data());
    double step_angle = 0.0, step_sin = 0.0, step_cos = 0.0;
    for (std::size_t j = 0; j < in_i.size(); ++j) {
      step_phase = step_phase + wrapping_mul_low_bits(c.tune_offset, state.nco_step);
      step_angle = nco_angle_of(step_phase);
      sin_cos_libm(&step_angle, &step_sin, &step_cos, 1);
      const MixerOutput mixed = mix_down(step_cos, step_sin, in_i[j], in_q[j]);
      ASSERT_TRUE(same_bits(out_i[j], mixed.i)) << "frame " << j << ", I";
      ASSERT_TRUE(same_bits(out_q[j], mixed.q)) << "frame " << j << ", Q";
      // What the frame-by-frame loop gives the carrier's detector.
      double fast_sin = 0.0, fast_cos = 0.0;
      sin_cos_fast_sse2(&step_angle, &fast_sin, &fast_cos, 1);
      const MixerOutput fast = mix_down(fast_cos, fast_sin, in_i[j], in_q[j]);
      ASSERT_TRUE(same_bits(fast_iq[2 * j], fast.i)) << "frame " << j << ", fast I";
      ASSERT_TRUE(same_bits(fast_iq[2 * j + 1], fast.q)) << "frame " << j << ", fast Q";
      const bool exact = static_cast<std::int32_t>(j) >= exact_from;
      ASSERT_TRUE(same_bits(exact_i[j], exact ? mixed.i : -1.0)) << "frame " << j << ", exact I";
      ASSERT_TRUE(same_bits(exact_q[j], exact ? mixed.q : -1.0)) << "frame " << j << ", exact Q";
    }
    EXPECT_EQ(out_i.back(), -1.0) << "written beyond the block";
    EXPECT_EQ(fast_iq[2 * m], -1.0) << "written beyond the block";
    EXPECT_EQ(exact_i.back(), -1.0) << "written beyond the block";
    for (const std::uint32_t p : {phase, carrier_phase}) EXPECT_EQ(p, step_phase);
    for (const double a : {angle, carrier_angle}) EXPECT_TRUE(same_bits(a, step_angle));
    for (const double v : {sine, carrier_sine}) EXPECT_TRUE(same_bits(v, step_sin));
    for (const double v : {cosine, carrier_cosine}) EXPECT_TRUE(same_bits(v, step_cos));
  }
}

// Standing still (at 0 and after tuning away), both band edges, a product
// beyond the signed 32-bit range, odd 10 Hz steps, a phase about to wrap.
const OscillatorCase kOscillatorCases[] = {
    {"centre", 0, 48000, 0},
    {"centre_after_tuning", 0, 48000, 123456789},
    {"top_edge", 24000, 48000, 0},
    {"bottom_edge", -24000, 48000, 7},
    {"beyond_32_bits", 16000, 32000, 0},
    {"odd_step_near_wrap", 1230, 8000, 4294967000u},
    {"negative_odd_step", -4470, 16000, 99},
};

INSTANTIATE_TEST_SUITE_P(Table, OscillatorMixerStageTest,
                         ::testing::Combine(::testing::ValuesIn(kOscillatorCases),
                                            ::testing::ValuesIn(kLevels)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  simd_level_name(std::get<1>(info.param));
                         });

// ---------------------------------------------------------------------------
// The detector the mode chooses

class DetectorStageTest : public ::testing::TestWithParam<std::tuple<Mode, SimdLevel>> {};

// USB and LSB: the SSB pair's branches combined with the sideband's sign;
// the CW filter's history stays as it was. CW on either sideband: the
// same through the CW filter, one fir_step per sample.
TEST_P(DetectorStageTest, DetectsAsTheModeSays) {
  const auto [mode, level] = GetParam();
  if (!simd_level_supported(level)) GTEST_SKIP() << simd_level_name(level) << " not available";
  FilterArray cw_coef{}, cw_line{};
  design_bandpass(kCwTaps, 8000, 500, 1000, 0, 0, cw_coef);
  std::mt19937 random(static_cast<unsigned>(mode_name(mode).size() * 31 + 1));
  std::uniform_int_distribution<int> value(-40000, 40000);
  for (int t = 0; t < 250; ++t) fir_step(cw_coef, cw_line, kCwTaps, value(random));
  FilterArray step_line = cw_line;
  DetectorStage stage(cw_coef, cw_line);
  stage.use(fir_rows_for(level));

  for (const std::int32_t m : {171, 1, 1024}) {
    SCOPED_TRACE("block of " + std::to_string(m));
    std::vector<double> i(static_cast<std::size_t>(m)), q(i.size());
    for (std::size_t t = 0; t < i.size(); ++t) {
      i[t] = value(random);
      q[t] = value(random);
    }
    std::vector<std::int32_t> out(i.size());
    stage.process(mode, {i.data(), q.data(), m}, out.data());
    const std::int32_t sign = is_cw(mode) ? (mode == Mode::cw_upper ? -1 : 1)
                                          : (mode == Mode::usb ? -1 : 1);
    for (std::size_t t = 0; t < i.size(); ++t) {
      // -1: I - Q; +1: I + Q.
      std::int32_t expected = round_to_int(sign * q[t] + i[t]);
      if (is_cw(mode)) expected = round_to_int(fir_step(cw_coef, step_line, kCwTaps, expected));
      ASSERT_EQ(out[t], expected) << "sample " << t;
    }
    EXPECT_TRUE(same_bits(cw_line, step_line)) << "CW delay line";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DetectorStageTest,
                         ::testing::Combine(::testing::Values(Mode::usb, Mode::lsb, Mode::cw_upper,
                                                              Mode::cw_lower),
                                            ::testing::ValuesIn(kLevels)),
                         [](const auto& info) {
                           return std::string(mode_name(std::get<0>(info.param))) + "_" +
                                  simd_level_name(std::get<1>(info.param));
                         });

// The buttons themselves: after each, the mode the signal path reads.
TEST(CurrentModeTest, FollowsTheModeButtons) {
  HeadlessWindow window;
  RecordingAudioIn in;
  RecordingAudioOut out;
  Receiver rx(window, in, out);
  rx.select_usb();
  EXPECT_EQ(rx.state.mode, Mode::usb);
  rx.select_cw();
  EXPECT_EQ(rx.state.mode, Mode::cw_upper);
  rx.select_lsb();
  EXPECT_EQ(rx.state.mode, Mode::lsb);
  rx.select_cw();
  EXPECT_EQ(rx.state.mode, Mode::cw_lower);
}

}  // namespace
}  // namespace zerbin::test
