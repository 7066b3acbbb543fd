// The extra modes in the receiver: the block path and the frame-by-frame
// loop give the same bits in every carrier mode; each buffer gives its
// 1000 samples with the carrier's tone in them; and after an extra mode
// the SSB modes give exactly what they give without it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "receiver/carrier_modes.h"
#include "receiver_rig.h"

namespace zerbin::test {
namespace {

// An AM carrier at `carrier_hz` from the band's centre, 1 kHz at 80 %,
// amplitude 10000, as 16-bit frames.
std::vector<Frame> am_frames(std::size_t count, double carrier_hz, double rate) {
  std::vector<Frame> frames(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = static_cast<double>(n) / rate;
    const double envelope = 10000.0 * (1.0 + 0.8 * std::cos(2.0 * std::numbers::pi * 1000.0 * t));
    const double a = 2.0 * std::numbers::pi * carrier_hz * t;
    frames[n] = {static_cast<std::int16_t>(std::lround(envelope * std::cos(a))),
                 static_cast<std::int16_t>(std::lround(envelope * std::sin(a)))};
  }
  return frames;
}

// The amplitude of the 1 kHz tone in 8000 Hz samples (a whole number of
// periods).
double tone_amplitude(const std::int16_t* s, int count) {
  double c = 0, q = 0;
  for (int k = 0; k < count; ++k) {
    c += s[k] * std::cos(2.0 * std::numbers::pi * k / 8.0);
    q += s[k] * std::sin(2.0 * std::numbers::pi * k / 8.0);
  }
  return 2.0 * std::hypot(c, q) / count;
}

struct Case {
  Mode mode;
  std::int32_t rate;
};

class CarrierPathTest : public ::testing::WithParamInterface<Case>, public TempFolderTest {};

TEST_P(CarrierPathTest, BlocksAndFramesGiveTheToneToTheBit) {
  const Case c = GetParam();
  write_file("zerbin.ini",
             ini_text(with(default_settings(), "samplefrequenz", std::to_string(c.rate).c_str())));
  Rig frame_rig, block_rig;
  Receiver& frame = frame_rig.rx;
  Receiver& block = block_rig.rx;
  ASSERT_NO_THROW(frame.initsys());
  ASSERT_NO_THROW(block.initsys());
  frame.use_frame_by_frame();
  constexpr std::int32_t kTune = 1230;
  for (Receiver* rx : {&frame, &block}) {
    ASSERT_TRUE(rx->select_carrier(c.mode, CarrierWidths{}));
    rx->state.tune_offset = kTune;
  }
  const std::int32_t buffer = c.rate / 8;
  const std::vector<Frame> frames = am_frames(static_cast<std::size_t>(buffer) * 8, kTune, c.rate);
  for (int b = 0; b < 8; ++b) {
    const std::vector<Frame> slice(frames.begin() + b * buffer, frames.begin() + (b + 1) * buffer);
    std::vector<std::uint8_t> bytes_frame = frame_bytes(slice);
    std::vector<std::uint8_t> bytes_block = bytes_frame;
    ASSERT_TRUE(feed(frame, bytes_frame));
    ASSERT_TRUE(feed(block, bytes_block));
    ASSERT_EQ(block.out_count, 1000) << "buffer " << b;
    ASSERT_EQ(frame.out_count, 1000) << "buffer " << b;
    ASSERT_EQ(std::memcmp(block.out_samples.data(), frame.out_samples.data(),
                          sizeof(std::int16_t) * 1000),
              0)
        << "buffer " << b;
  }
  // The last buffer: the tone at the sidebands' amplitude (0.8 x 10000),
  // within 0.5 dB; FM (a carrier with AM on it) says nothing here.
  if (c.mode != Mode::nfm) {
    const double amplitude = tone_amplitude(block.out_samples.data(), 1000);
    EXPECT_NEAR(20.0 * std::log10(amplitude / 8000.0), 0.0, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CarrierPathTest,
                         ::testing::Values(Case{Mode::am, 48000}, Case{Mode::sam, 32000},
                                           Case{Mode::sam_upper, 24000},
                                           Case{Mode::sam_lower, 16000}, Case{Mode::am, 8000},
                                           Case{Mode::nfm, 48000}, Case{Mode::nfm, 16000}),
                         [](const auto& info) {
                           return std::string(mode_name(info.param.mode)) + "_" +
                                  std::to_string(info.param.rate);
                         });

// An extra mode between two stretches of USB leaves USB's output as it is
// without it: the oscillator and the SSB filters run on in every mode.
TEST_F(TempFolderTest, UsbAfterAnExtraModeIsUsbAsEver) {
  write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "48000")));
  Rig plain_rig, visited_rig;
  Receiver& plain = plain_rig.rx;
  Receiver& visited = visited_rig.rx;
  ASSERT_NO_THROW(plain.initsys());
  ASSERT_NO_THROW(visited.initsys());
  for (Receiver* rx : {&plain, &visited}) {
    rx->select_usb();
    rx->state.tune_offset = 1230;
  }
  const std::vector<Frame> frames = am_frames(6000 * 6, 1230, 48000);
  for (int b = 0; b < 6; ++b) {
    if (b == 2) {
      ASSERT_TRUE(visited.select_carrier(Mode::sam, CarrierWidths{}));
    }
    if (b == 4) visited.select_usb();
    const std::vector<Frame> slice(frames.begin() + b * 6000, frames.begin() + (b + 1) * 6000);
    std::vector<std::uint8_t> a = frame_bytes(slice), v = a;
    ASSERT_TRUE(feed(plain, a));
    ASSERT_TRUE(feed(visited, v));
    const bool same = std::memcmp(plain.out_samples.data(), visited.out_samples.data(),
                                  sizeof(std::int16_t) * 1000) == 0;
    EXPECT_EQ(same, b < 2 || b >= 4) << "buffer " << b;
  }
  EXPECT_EQ(std::memcmp(plain.ssb_i_line.data(), visited.ssb_i_line.data(),
                        sizeof(double) * plain.ssb_i_line.size()),
            0);
}

TEST_F(TempFolderTest, ExtraModesMarkThePassbandAroundTheCarrier) {
  write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "8000")));
  Rig rig;
  ASSERT_NO_THROW(rig.rx.initsys());
  ASSERT_TRUE(rig.rx.select_carrier(Mode::sam_lower, CarrierWidths{}));
  EXPECT_EQ(rig.rx.state.mode, Mode::sam_lower);
  EXPECT_EQ(rig.rx.state.mark_lo, -3000);
  EXPECT_EQ(rig.rx.state.mark_hi, 0);
  // Narrow FM does not fit 8000 Hz: refused, nothing changes.
  EXPECT_FALSE(rig.rx.select_carrier(Mode::nfm, CarrierWidths{}));
  EXPECT_EQ(rig.rx.state.mode, Mode::sam_lower);
  EXPECT_FALSE(rig.rx.select_carrier(Mode::usb, CarrierWidths{}));
}

}  // namespace
}  // namespace zerbin::test
