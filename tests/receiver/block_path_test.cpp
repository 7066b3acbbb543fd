// The block-wise signal path against the frame-by-frame loop, to the bit:
// two receivers start up from the same settings, one works frame by frame
// (one demod per frame, the plain form), the other in blocks on one
// instruction set; both get the same buffers and the same control changes.
// After every buffer the output samples, the spectrum capture and every
// piece of signal-path state (delay lines included) must be identical.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "receiver_rig.h"

namespace zerbin::test {
namespace {

enum class Mode { kUsb, kLsb, kCwUsb, kCwLsb };

struct PathCase {
  const char* name;
  std::int32_t rate;
  Mode mode;
  std::int32_t tune;     // Hz from the band's centre
  std::int32_t delay;    // trim delay, 0.1 us
  double gain;           // I gain
  double amplitude;      // of each of the two test tones
  bool redesign;         // controls worked between buffers (see work_the_controls)
  bool blanker = false;  // the noise blanker on, and clicks in the input for it
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Buffers of awkward lengths around the usual one (rate/8 frames): not a
// multiple of the decimation, shorter than every filter, a single frame,
// just over one block of the block path, and several blocks with a ragged
// end.
std::vector<std::int32_t> buffer_frames(std::int32_t rate) {
  return {rate / 8, 7, 1, 99, 1025, rate / 8 + 3, 2, 2049, 40, rate / 8};
}

// Two complex tones near the tuning frequency, one above and one below,
// with deterministic noise, clipped to 16 bits.
std::vector<Frame> test_frames(std::size_t count, const PathCase& c) {
  std::vector<Frame> frames(count);
  std::uint32_t noise = 2024;
  const double up = c.tune + 700.0;
  const double down = c.tune - 1300.0;
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / c.rate;
    const double a = 6.283185307179586 * up * t;
    const double b = 6.283185307179586 * down * t;
    noise = noise * 1664525u + 1013904223u;
    const double jitter = static_cast<double>(noise >> 22) - 512.0;
    const auto clip = [](double v) {
      return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    };
    // Clicks of 8 frames, 30 times a second, for the blanker.
    const double click = c.blanker && n % static_cast<std::size_t>(c.rate / 30) < 8 ? 25000.0 : 0.0;
    frames[n] = {clip(c.amplitude * (std::cos(a) + std::cos(b)) + jitter + click),
                 clip(c.amplitude * (std::sin(a) + 0.5 * std::sin(b)) - jitter - click)};
  }
  return frames;
}

template <typename T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every value the signal path leaves behind, compared bit for bit.
void expect_same_state(const Receiver& block, const Receiver& frame, int buffer) {
  SCOPED_TRACE("after buffer " + std::to_string(buffer));
  ASSERT_EQ(block.out_count, frame.out_count);
  EXPECT_TRUE(same_bits(block.out_samples, frame.out_samples)) << "output samples";
  EXPECT_TRUE(same_bits(block.spec_re, frame.spec_re)) << "spectrum capture, I";
  EXPECT_TRUE(same_bits(block.spec_im, frame.spec_im)) << "spectrum capture, Q";
  const std::pair<const char*, FilterArray Receiver::*> lines[] = {
      {"del_i_line", &Receiver::del_i_line}, {"del_q_line", &Receiver::del_q_line},
      {"ssb_i_line", &Receiver::ssb_i_line}, {"ssb_q_line", &Receiver::ssb_q_line},
      {"cw_line", &Receiver::cw_line}};
  for (const auto& [name, line] : lines) EXPECT_TRUE(same_bits(block.*line, frame.*line)) << name;
  const std::pair<const char*, double Receiver::*> values[] = {
      {"nco_angle", &Receiver::nco_angle}, {"nco_sin", &Receiver::nco_sin},
      {"nco_cos", &Receiver::nco_cos},     {"sample_i", &Receiver::sample_i},
      {"sample_q", &Receiver::sample_q}};
  for (const auto& [name, value] : values) {
    EXPECT_TRUE(same_bits(block.*value, frame.*value)) << name;
  }
  EXPECT_EQ(block.nco_phase, frame.nco_phase);
  EXPECT_EQ(block.decim_count, frame.decim_count);
  EXPECT_EQ(block.blanker().blanked_frames(), frame.blanker().blanked_frames());
}

void select(Receiver& rx, Mode mode) {
  switch (mode) {
    case Mode::kUsb: rx.select_usb(); break;
    case Mode::kLsb: rx.select_lsb(); break;
    case Mode::kCwUsb: rx.select_usb(); rx.select_cw(); break;
    case Mode::kCwLsb: rx.select_lsb(); rx.select_cw(); break;
  }
}

// What the controls do between buffers: a new SSB width and CW passband
// (genfil), a new trim delay and gain, the other sideband, CW on or off,
// and tuning to the centre (the phase then stands still where it was) or
// away from it.
void work_the_controls(Receiver& rx) {
  rx.state.tune_offset = rx.state.tune_offset == 0 ? 1230 : 0;
  rx.state.ssbo = 3100;
  rx.state.cwu = 640;
  rx.state.cwo = 910;
  rx.genfil();
  rx.state.iq_delay = rx.state.iq_delay + 53;
  rx.design_trim_pair();
  rx.state.iq_gain = rx.state.iq_gain * 0.75;
  if (is_cw(rx.state.mode)) {
    rx.select_lsb();
  } else {
    rx.select_usb();
    rx.select_cw();
  }
}

class BlockPathTest : public ::testing::WithParamInterface<std::tuple<PathCase, SimdLevel>>, public TempFolderTest {};

TEST_P(BlockPathTest, SameAsFrameByFrameToTheBit) {
  const auto& [c, level] = GetParam();
  if (!simd_level_supported(level)) {
    GTEST_SKIP() << "this processor has no " << simd_level_name(level);
  }
  write_file("zerbin.ini",
             ini_text(with(default_settings(), "samplefrequenz", std::to_string(c.rate).c_str())));
  Rig frame_rig, block_rig;
  Receiver& frame = frame_rig.rx;
  Receiver& block = block_rig.rx;
  ASSERT_NO_THROW(frame.initsys());
  ASSERT_NO_THROW(block.initsys());
  ASSERT_EQ(block.state.sample_rate, c.rate);
  frame.use_frame_by_frame();
  block.use_blocks(level);

  for (Receiver* rx : {&frame, &block}) {
    select(*rx, c.mode);
    rx->state.tune_offset = c.tune;
    rx->state.iq_delay = c.delay;
    rx->design_trim_pair();
    rx->state.iq_gain = c.gain;
    ListeningSettings listening;
    listening.noise_blanker = c.blanker;
    rx->listening.configure(listening);
  }

  const std::vector<std::int32_t> lengths = buffer_frames(c.rate);
  std::size_t total = 0;
  for (std::int32_t m : lengths) total += static_cast<std::size_t>(m);
  const std::vector<Frame> frames = test_frames(total, c);

  std::size_t at = 0;
  for (std::size_t b = 0; b < lengths.size(); ++b) {
    const std::vector<Frame> slice(frames.begin() + static_cast<std::ptrdiff_t>(at),
                                   frames.begin() + static_cast<std::ptrdiff_t>(at + lengths[b]));
    at += static_cast<std::size_t>(lengths[b]);
    std::vector<std::uint8_t> bytes_frame = frame_bytes(slice);
    std::vector<std::uint8_t> bytes_block = bytes_frame;
    ASSERT_TRUE(feed(frame, bytes_frame));
    ASSERT_TRUE(feed(block, bytes_block));
    expect_same_state(block, frame, static_cast<int>(b));
    if (HasFailure()) return;
    if (c.redesign && (b == 2 || b == 5)) {
      work_the_controls(frame);
      work_the_controls(block);
    }
  }
  // The clicks were blanked (and only with the blanker on).
  EXPECT_EQ(frame.blanker().blanked_frames() > 0, c.blanker);
  // The test signal reached the output.
  EXPECT_TRUE(std::any_of(frame.out_samples.begin(), frame.out_samples.begin() + frame.out_count,
                          [](std::int16_t s) { return s != 0; }));
}

// Tuning at 0, at both ends of the band and at odd multiples of 10 Hz;
// every rate, both sidebands with and without CW; trims; redesigns; an
// overload that clips the 16-bit output and one beyond the 32-bit range.
const PathCase kCases[] = {
    {"r8000_usb_tune0", 8000, Mode::kUsb, 0, 0, 1.0, 6000, false},
    {"r8000_cwlsb_tune1230", 8000, Mode::kCwLsb, 1230, 0, 1.0, 6000, false},
    {"r8000_lsb_top_redesign", 8000, Mode::kLsb, 4000, 25, 1.1, 5000, true},
    {"r16000_lsb_bottom", 16000, Mode::kLsb, -8000, 0, 1.0, 6000, false},
    {"r16000_cwusb_tune7990", 16000, Mode::kCwUsb, 7990, 0, 1.0, 6000, false},
    {"r16000_usb_tune_minus250_trims", 16000, Mode::kUsb, -250, -80, 0.9, 6000, false},
    {"r32000_usb_top", 32000, Mode::kUsb, 16000, 0, 1.0, 6000, false},
    {"r32000_cwlsb_bottom", 32000, Mode::kCwLsb, -16000, 0, 1.0, 6000, false},
    {"r32000_usb_tune1230_trims_redesign", 32000, Mode::kUsb, 1230, -150, 0.8, 6000, true},
    {"r48000_usb_tune3000", 48000, Mode::kUsb, 3000, 0, 1.0, 6000, false},
    {"r48000_lsb_top", 48000, Mode::kLsb, 24000, 0, 1.0, 6000, false},
    {"r48000_cwusb_bottom", 48000, Mode::kCwUsb, -24000, 0, 1.0, 6000, false},
    {"r48000_cwlsb_tune_minus4470_trims", 48000, Mode::kCwLsb, -4470, 37, 1.37, 6000, false},
    {"r48000_lsb_tune0_redesign", 48000, Mode::kLsb, 0, 0, 1.0, 6000, true},
    {"r48000_cwusb_tune10_redesign", 48000, Mode::kCwUsb, 10, 120, 1.05, 6000, true},
    {"r8000_lsb_clipping", 8000, Mode::kLsb, 0, 0, 3.0, 16000, false},
    {"r48000_cwusb_clipping", 48000, Mode::kCwUsb, 1990, 0, 3.0, 16000, false},
    {"r48000_usb_beyond_32_bits", 48000, Mode::kUsb, 3010, 0, 1e7, 16000, false},
    {"r48000_usb_blanker", 48000, Mode::kUsb, 3000, 0, 1.0, 600, false, true},
    {"r8000_cwlsb_blanker_redesign", 8000, Mode::kCwLsb, 1230, 25, 1.1, 600, true, true},
};

INSTANTIATE_TEST_SUITE_P(
    Table, BlockPathTest,
    ::testing::Combine(::testing::ValuesIn(kCases),
                       ::testing::Values(SimdLevel::kSse2, SimdLevel::kAvx2, SimdLevel::kAvx512)),
    [](const ::testing::TestParamInfo<BlockPathTest::ParamType>& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             simd_level_name(std::get<1>(info.param));
    });

TEST(SignalPathChoiceTest, BlocksOnTheWidestInstructionSetByDefault) {
  HeadlessWindow window;
  RecordingAudioIn in;
  RecordingAudioOut out;
  Receiver rx(window, in, out);
  EXPECT_FALSE(rx.frame_by_frame());
  EXPECT_EQ(rx.simd_level(), simd_level_best());
}

}  // namespace
}  // namespace zerbin::test
