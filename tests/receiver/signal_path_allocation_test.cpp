// The signal path allocates nothing: after start-up, a buffer through
// either path (frame by frame, or the chain of stages on each instruction
// set) in every mode makes no call of operator new. This program replaces
// the global operator new to count the calls made while a buffer is
// worked through.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsp/iq_corrector.h"
#include "receiver/listening_chain.h"
#include "tests/support/allocation_count.h"
#include "receiver_rig.h"

namespace zerbin::test {
namespace {

enum class Path { kFrame, kSse2, kAvx2, kAvx512 };

std::string path_name(Path path) {
  switch (path) {
    case Path::kFrame: return "frame";
    case Path::kSse2: return "sse2";
    case Path::kAvx2: return "avx2";
    case Path::kAvx512: return "avx512";
  }
  return "";
}

class SignalPathAllocationTest : public ::testing::WithParamInterface<std::tuple<Path, bool>>, public TempFolderTest {};

TEST_P(SignalPathAllocationTest, ABufferAllocatesNothing) {
  const auto [path, cw] = GetParam();
  const SimdLevel level = path == Path::kAvx512 ? SimdLevel::kAvx512
                          : path == Path::kAvx2 ? SimdLevel::kAvx2
                                                : SimdLevel::kSse2;
  if (!simd_level_supported(level)) GTEST_SKIP() << simd_level_name(level) << " not available";
  write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "48000")));
  Rig rig;
  ASSERT_NO_THROW(rig.rx.initsys());
  if (path == Path::kFrame) rig.rx.use_frame_by_frame(); else rig.rx.use_blocks(level);
  rig.rx.state.tune_offset = 1230;
  if (cw) rig.rx.select_cw();
  std::vector<std::uint8_t> bytes = frame_bytes(tone_frames(6000, 1900.0, 48000.0, 8000.0));
  std::int32_t size = static_cast<std::int32_t>(bytes.size());

  reset_counted_allocations();
  count_allocations(true);
  for (int buffer = 0; buffer < 3; ++buffer) rig.rx.AudioIn1BufferFilled(bytes.data(), size);
  count_allocations(false);
  EXPECT_EQ(counted_allocations(), 0);
  EXPECT_EQ(rig.rx.out_count, 1000);  // the buffers did go through
}

TEST_F(TempFolderTest, ABufferThroughTheFullIqCorrectionAllocatesNothing) {
  write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "48000")));
  Rig rig;
  ASSERT_NO_THROW(rig.rx.initsys());
  IqCorrectionTaps taps;
  taps.re[kIqCorrectionCentre] = -0.05;
  rig.rx.use_iq_correction(&taps);
  std::vector<std::uint8_t> bytes = frame_bytes(tone_frames(6000, 1900.0, 48000.0, 8000.0));
  std::int32_t size = static_cast<std::int32_t>(bytes.size());

  reset_counted_allocations();
  count_allocations(true);
  for (int buffer = 0; buffer < 3; ++buffer) rig.rx.AudioIn1BufferFilled(bytes.data(), size);
  count_allocations(false);
  EXPECT_EQ(counted_allocations(), 0);
  EXPECT_EQ(rig.rx.out_count, 1000);
}

// The noise reduction among the other extras, over its first seconds: the
// estimate filling, settling and following the level (16 buffers of 125 ms).
TEST_F(TempFolderTest, BuffersThroughTheNoiseReductionAndEveryExtraAllocateNothing) {
  write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "48000")));
  Rig rig;
  ASSERT_NO_THROW(rig.rx.initsys());
  rig.rx.state.tune_offset = 1230;
  ListeningSettings on;
  on.agc = true;
  on.meter = true;
  on.noise_reduction = true;
  on.notch = true;
  on.noise_blanker = true;
  rig.rx.listening.configure(on);
  std::vector<std::uint8_t> bytes = frame_bytes(tone_frames(6000, 1900.0, 48000.0, 8000.0));
  std::int32_t size = static_cast<std::int32_t>(bytes.size());

  reset_counted_allocations();
  count_allocations(true);
  for (int buffer = 0; buffer < 16; ++buffer) rig.rx.AudioIn1BufferFilled(bytes.data(), size);
  count_allocations(false);
  EXPECT_EQ(counted_allocations(), 0);
  EXPECT_EQ(rig.rx.out_count, 1000);
}

INSTANTIATE_TEST_SUITE_P(
    PathsAndModes, SignalPathAllocationTest,
    ::testing::Combine(::testing::Values(Path::kFrame, Path::kSse2, Path::kAvx2, Path::kAvx512),
                       ::testing::Bool()),
    [](const auto& info) {
      return path_name(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_cw" : "_lsb");
    });

}  // namespace
}  // namespace zerbin::test
