// The signal path: decimation, output width, gain, oscillator and mixer,
// the CW filter's history, the spectrum capture and the playback copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "receiver_rig.h"

namespace zerbin::test {
namespace {

// Each test gets two receivers, a and b. Tests that compare them start both, and each start reads
// the file that start has just written.
class SignalPathTest : public TempFolderTest {
 protected:
  // A receiver that has started up from the default settings at `rate`.
  void start(Rig& rig, const char* rate = "32000") {
    // The file is rewritten on every call, so the rate can differ from one start to the next.
    write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", rate)));
    ASSERT_NO_THROW(rig.rx.initsys());
  }
  // Built before SetUp enters the temporary folder; the settings are read only later, through
  // start.
  Rig a;
  Rig b;
};

// ---------------------------------------------------------------------------
// Decimation

TEST_F(SignalPathTest, At32000EveryFourthFrameIsStored) {
  start(a);
  start(b);
  a.rx.select_usb();
  b.rx.select_usb();
  // 4000 frames at 32000 are 125 ms, and a sample stored every fourth frame gives 1000 samples.
  const std::vector<Frame> frames = tone_frames(4000, 1000.0, 32000.0, 8000.0);

  // a gets the whole buffer, b the same frames one at a time: b shows which
  // frames store a sample, a must hold exactly those samples.
  std::vector<std::uint8_t> whole = frame_bytes(frames);
  ASSERT_TRUE(feed(a.rx, whole));
  std::vector<int> storing_frames;
  std::vector<std::int16_t> stored;
  // One frame per call. out_count counts the samples stored in the current buffer, so it is 1
  // exactly when this frame stored one.
  for (int n = 0; n < 4000; ++n) {
    std::vector<std::uint8_t> one = frame_bytes({frames[n]});
    feed(b.rx, one);
    if (b.rx.out_count == 1) {
      // n + 1 numbers the frames from 1, so the stores are expected at frames 4, 8, 12, …
      storing_frames.push_back(n + 1);
      stored.push_back(b.rx.out_samples[0]);
    }
  }

  ASSERT_EQ(a.rx.out_count, 1000);
  EXPECT_EQ(a.rx.decim_count, 0);
  ASSERT_EQ(storing_frames.size(), 1000u);
  for (int j = 0; j < 1000; ++j) ASSERT_EQ(storing_frames[j], 4 * (j + 1));
  // Feeding the whole buffer or one frame at a time must store the same values, not just the same
  // number of them.
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), a.rx.out_samples.begin()));
  // Rules out a path that stores only zeros, which would make the comparison above pass trivially.
  EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [](std::int16_t s) { return s != 0; }));
}

TEST_F(SignalPathTest, DecimationCountCarriesOverBetweenBuffers) {
  start(a);
  // The fourth of six frames stores a sample, and the fifth and sixth leave decim_count at 2.
  std::vector<std::uint8_t> six = frame_bytes(tone_frames(6, 500.0, 32000.0, 1000.0));
  feed(a.rx, six);
  EXPECT_EQ(a.rx.out_count, 1);
  EXPECT_EQ(a.rx.decim_count, 2);
  // Two more frames bring the count to 4, so the eighth frame overall stores and the count goes
  // back to 0.
  std::vector<std::uint8_t> two = frame_bytes(tone_frames(2, 500.0, 32000.0, 1000.0));
  feed(a.rx, two);
  EXPECT_EQ(a.rx.out_count, 1);
  EXPECT_EQ(a.rx.decim_count, 0);
}

TEST_F(SignalPathTest, At8000EveryFrameIsStoredAndRunsTheCwFilter) {
  start(a, "8000");
  a.rx.select_cw();
  std::vector<std::uint8_t> bytes = frame_bytes(tone_frames(1000, 700.0, 8000.0, 5000.0));
  feed(a.rx, bytes);
  EXPECT_EQ(a.rx.out_count, 1000);
  EXPECT_EQ(a.rx.decim_count, 0);
  // At 8000 every frame stores, and out_count starts again at this second buffer, so 150 frames
  // give 150 samples.
  std::vector<std::uint8_t> more = frame_bytes(tone_frames(150, 700.0, 8000.0, 5000.0));
  feed(a.rx, more);
  EXPECT_EQ(a.rx.out_count, 150);
  // 1150 steps of the 200-tap CW filter: its write position is at 150.
  EXPECT_EQ(a.rx.cw_line[kCwTaps], 150);
}

TEST_F(SignalPathTest, HandlerReturnsTrueAndLeavesSizeAlone) {
  start(a);
  std::vector<std::uint8_t> bytes = frame_bytes(tone_frames(100, 0.0, 32000.0, 100.0));
  // 398 bytes are 99 whole frames and 2 spare bytes; the handler reads size but must leave it
  // unchanged.
  std::int32_t size = 398;
  EXPECT_TRUE(a.rx.AudioIn1BufferFilled(bytes.data(), size));
  EXPECT_EQ(size, 398);
}

TEST_F(SignalPathTest, TrailingBytesOfAPartialFrameAreIgnored) {
  start(a);
  start(b);
  std::vector<std::uint8_t> bytes = frame_bytes(tone_frames(40, 900.0, 32000.0, 3000.0));
  std::vector<std::uint8_t> same = bytes;
  // a gets 39 frames plus 3 bytes of a fortieth, b the 39 frames alone; every piece of state must
  // match.
  feed(a.rx, bytes, 39 * 4 + 3);
  feed(b.rx, same, 39 * 4);
  EXPECT_EQ(a.rx.out_count, b.rx.out_count);
  EXPECT_EQ(a.rx.decim_count, b.rx.decim_count);
  EXPECT_EQ(a.rx.out_samples, b.rx.out_samples);
  EXPECT_EQ(a.rx.ssb_i_line, b.rx.ssb_i_line);
  EXPECT_EQ(a.rx.del_q_line, b.rx.del_q_line);
}

// The parameter's base first: two receivers make the fixture large, and a base
// far into a large object is more than the undefined-behaviour checker can
// follow.
class TinyBufferTest : public ::testing::WithParamInterface<int>, public SignalPathTest {};

TEST_P(TinyBufferTest, StoresNothingAndTouchesNoFilter) {
  start(a);
  std::vector<std::uint8_t> warm = frame_bytes(tone_frames(5, 900.0, 32000.0, 3000.0));
  // The warm-up gives the filters a history, so a frame wrongly run on the tiny buffer would show
  // up as a change.
  feed(a.rx, warm);
  const std::int32_t decim = a.rx.decim_count;
  const FilterArray line = a.rx.ssb_i_line;
  const std::uint32_t phase = a.rx.nco_phase;
  std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
  // Sizes 0, 1 and 3 hold no whole frame, and −4 is negative. No sample is stored, and the
  // decimation count, filter line and oscillator phase stay put.
  feed(a.rx, bytes, GetParam());
  EXPECT_EQ(a.rx.out_count, 0);
  EXPECT_EQ(a.rx.decim_count, decim);
  EXPECT_EQ(a.rx.ssb_i_line, line);
  EXPECT_EQ(a.rx.nco_phase, phase);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyBufferTest, ::testing::Values(0, 1, 3, -4));

// A buffer larger than the output block (never one the receiver sets up)
// stores what fits and no more.
TEST_F(SignalPathTest, OversizedBufferStoresAtMostTheBlock) {
  start(a, "8000");
  // With identity filters in lower sideband and Q = 0, each sample equals its frame's I, so sample
  // k is k.
  make_path_transparent(a.rx);
  std::vector<Frame> frames(5000);
  for (int n = 0; n < 5000; ++n) frames[n] = {static_cast<std::int16_t>(n), 0};
  std::vector<std::uint8_t> bytes = frame_bytes(frames);
  feed(a.rx, bytes);
  // 5000 frames at 8000 would be 5000 samples; only kOutputBlockSize of them are kept.
  EXPECT_EQ(a.rx.out_count, kOutputBlockSize);
  EXPECT_EQ(a.rx.out_samples[kOutputBlockSize - 1], kOutputBlockSize - 1);
  // The capture also starts at frame 0, because entry k holds frame k's I.
  EXPECT_EQ(a.rx.spec_re[0], 0.0);
  EXPECT_EQ(a.rx.spec_re[1], 1.0);
}

// ---------------------------------------------------------------------------
// Frames and output samples

TEST_F(SignalPathTest, FramesAreLittleEndianSignedIThenQ) {
  start(a, "8000");
  make_path_transparent(a.rx);
  // Frame 1: I = 0x7FFF = 32767, Q = 0x8000 = −32768. Frame 2: I = 1, Q = 0xFFFF = −1.
  std::vector<std::uint8_t> bytes = {0xFF, 0x7F, 0x00, 0x80, 0x01, 0x00, 0xFF, 0xFF};
  feed(a.rx, bytes);
  EXPECT_EQ(a.rx.spec_re[0], 32767.0);
  EXPECT_EQ(a.rx.spec_im[0], -32768.0);
  EXPECT_EQ(a.rx.spec_re[1], 1.0);
  EXPECT_EQ(a.rx.spec_im[1], -1.0);
}

struct SaturationCase {
  double gain;
  std::int16_t i;
  std::int16_t q;
  std::int16_t stored;  // round(gain * i + q), clipped to 16 bits
};

void PrintTo(const SaturationCase& c, std::ostream* os) {
  *os << c.gain << "xI" << c.i << "+Q" << c.q;
}

class SaturationTest : public ::testing::WithParamInterface<SaturationCase>, public SignalPathTest {};

TEST_P(SaturationTest, OutputClipsInsteadOfWrapping) {
  const SaturationCase& c = GetParam();
  start(a, "8000");  // lower sideband: I + Q
  make_path_transparent(a.rx);
  a.rx.state.iq_gain = c.gain;
  std::vector<std::uint8_t> bytes = frame_bytes({{c.i, c.q}});
  feed(a.rx, bytes);
  // At 8000 with identity filters, one frame gives exactly one stored sample.
  ASSERT_EQ(a.rx.out_count, 1);
  EXPECT_EQ(a.rx.out_samples[0], c.stored);
}

// Worked through round(gain·I + Q): 1.0·32767 + (−32768) = −1 is in range and kept, while 3·21845
// = 65535 clips to 32767.
INSTANTIATE_TEST_SUITE_P(
    Results, SaturationTest,
    ::testing::Values(SaturationCase{1.0, 32767, 0, 32767}, SaturationCase{1.0, -32768, 0, -32768},
                      SaturationCase{2.0, 16384, 0, 32767},    // 32768 would wrap to -32768
                      SaturationCase{3.0, 21845, 0, 32767},    // 65535 would wrap to -1
                      SaturationCase{2.0, -16385, 0, -32768},  // -32770
                      SaturationCase{1.0, 32767, 32767, 32767},
                      SaturationCase{1.0, -32768, -32768, -32768},
                      SaturationCase{1.0, 32767, -32768, -1},
                      SaturationCase{1.5, 3, 0, 4}));  // 4.5: half to even

TEST_F(SignalPathTest, GainScalesIOnlyInOutputAndCapture) {
  start(a, "8000");
  make_path_transparent(a.rx);
  a.rx.state.iq_gain = 2.0;
  std::vector<std::uint8_t> bytes = frame_bytes({{1000, 0}, {0, 1000}, {300, -700}});
  feed(a.rx, bytes);
  EXPECT_EQ(a.rx.out_samples[0], 2000);
  EXPECT_EQ(a.rx.out_samples[1], 1000);
  EXPECT_EQ(a.rx.out_samples[2], -100);
  EXPECT_EQ(a.rx.spec_re[0], 2000.0);
  EXPECT_EQ(a.rx.spec_im[1], 1000.0);
  EXPECT_EQ(a.rx.spec_re[2], 600.0);
  EXPECT_EQ(a.rx.spec_im[2], -700.0);
}

// ---------------------------------------------------------------------------
// Oscillator and mixer

TEST_F(SignalPathTest, UntunedMixerPassesIAndQThroughExactly) {
  start(a, "8000");
  make_path_transparent(a.rx);
  a.rx.select_usb();  // I - Q
  // Upper sideband I − Q: 1234 + 321 = 1555; −32768 − 32767 = −65535 clips to −32768; 7 − 7 = 0.
  std::vector<std::uint8_t> bytes = frame_bytes({{1234, -321}, {-32768, 32767}, {7, 7}});
  feed(a.rx, bytes);
  // With offset 0 the phase never moves, and sin 0 and cos 1 make the mixer an identity, so exact
  // integers come through.
  EXPECT_EQ(a.rx.nco_phase, 0u);
  EXPECT_EQ(a.rx.nco_sin, 0.0);
  EXPECT_EQ(a.rx.nco_cos, 1.0);
  EXPECT_EQ(a.rx.out_samples[0], 1555);
  EXPECT_EQ(a.rx.out_samples[1], -32768);
  EXPECT_EQ(a.rx.out_samples[2], 0);
  // sample_i and sample_q hold the mixer's last output, here the third frame's.
  EXPECT_EQ(a.rx.sample_i, 7.0);
  EXPECT_EQ(a.rx.sample_q, 7.0);
}

struct PhaseCase {
  std::int32_t tune_offset;
  int frames;
};

void PrintTo(const PhaseCase& c, std::ostream* os) {
  *os << "offset" << c.tune_offset << "_frames" << c.frames;
}

class OscillatorTest : public ::testing::WithParamInterface<PhaseCase>, public SignalPathTest {};

TEST_P(OscillatorTest, PhaseAdvancesByOffsetTimesStepModulo2To32) {
  start(a);
  a.rx.state.tune_offset = GetParam().tune_offset;
  std::vector<std::uint8_t> bytes = frame_bytes(std::vector<Frame>(GetParam().frames, {0, 0}));
  feed(a.rx, bytes);
  // The expected phase is worked out in 64 bits and then cut to 32, which wraps it modulo 2^32;
  // negative offsets wrap through the unsigned conversion.
  const std::int64_t advance =
      static_cast<std::int64_t>(GetParam().tune_offset) * a.rx.state.nco_step * GetParam().frames;
  EXPECT_EQ(a.rx.nco_phase, static_cast<std::uint32_t>(static_cast<std::uint64_t>(advance)));
}

// 16000 x 134218 = 2147488000 lies beyond the signed 32-bit range.
INSTANTIATE_TEST_SUITE_P(Offsets, OscillatorTest,
                         ::testing::Values(PhaseCase{1000, 1}, PhaseCase{1000, 7},
                                           PhaseCase{16000, 1}, PhaseCase{16000, 3},
                                           PhaseCase{-1000, 2}, PhaseCase{-16000, 5}));

TEST_F(SignalPathTest, TuningThenReturningToZeroLeavesThePhaseStanding) {
  start(a);
  a.rx.state.tune_offset = 1230;
  std::vector<std::uint8_t> bytes = frame_bytes(std::vector<Frame>(3, {0, 0}));
  // Three frames at 1230 move the phase away from 0.
  feed(a.rx, bytes);
  const std::uint32_t phase = a.rx.nco_phase;
  a.rx.state.tune_offset = 0;
  // Offset 0 adds nothing per frame, so the phase stays where 1230 left it, and sin keeps that
  // phase's nonzero value instead of going back to 0.
  feed(a.rx, bytes);
  EXPECT_EQ(a.rx.nco_phase, phase);
  EXPECT_NE(a.rx.nco_sin, 0.0);
}

// A complex tone exactly at the oscillator's frequency comes out of the
// mixer as a constant: the mixer turns the band down by tune_offset.
TEST_F(SignalPathTest, MixerShiftsTheTuningFrequencyToZero) {
  start(a);
  make_path_transparent(a.rx);
  a.rx.state.tune_offset = 1000;
  // The angle per frame, worked out as offset times step times 6.28 over 2^32 − 1.
  const double step = 1000.0 * a.rx.state.nco_step * 6.28 / 4294967295.0;  // radians per frame
  const double amplitude = 10000.0;
  // Until the phase wraps (after 32 frames), frame n is mixed with the angle
  // (n + 1) x step, leaving amplitude x exp(-j step).
  for (int n = 0; n < 30; ++n) {
    std::vector<std::uint8_t> one = frame_bytes(
        {{static_cast<std::int16_t>(std::lround(amplitude * std::cos(step * n))),
          static_cast<std::int16_t>(std::lround(amplitude * std::sin(step * n)))}});
    feed(a.rx, one);
    // A tolerance of 2 covers the rounding of the 16-bit input frames.
    EXPECT_NEAR(a.rx.sample_i, amplitude * std::cos(step), 2.0) << "frame " << n;
    EXPECT_NEAR(a.rx.sample_q, -amplitude * std::sin(step), 2.0) << "frame " << n;
  }
}

TEST_F(SignalPathTest, SpectrumCaptureIsTakenBeforeTheMixer) {
  start(a);
  start(b);
  // Only b is tuned. Equal captures but different outputs show that the capture is taken before
  // the mixer, and that the tuning did act.
  b.rx.state.tune_offset = 3000;
  std::vector<std::uint8_t> bytes = frame_bytes(tone_frames(4000, 2500.0, 32000.0, 9000.0));
  std::vector<std::uint8_t> same = bytes;
  feed(a.rx, bytes);
  feed(b.rx, same);
  EXPECT_TRUE(std::equal(a.rx.spec_re.begin(), a.rx.spec_re.begin() + 1024, b.rx.spec_re.begin()));
  EXPECT_TRUE(std::equal(a.rx.spec_im.begin(), a.rx.spec_im.begin() + 1024, b.rx.spec_im.begin()));
  EXPECT_NE(a.rx.out_samples, b.rx.out_samples);
}

// ---------------------------------------------------------------------------
// The spectrum capture

TEST_F(SignalPathTest, CaptureTakesTheFirst1024TrimmedFrames) {
  start(a);
  make_path_transparent(a.rx);
  // Entries past 1023 keep the 7.0, which shows the capture writes exactly 1024 entries.
  a.rx.spec_re.fill(7.0);
  std::vector<Frame> frames(4000);
  // I = n and Q = −n, so entry k shows which frame it took.
  for (int n = 0; n < 4000; ++n) frames[n] = {static_cast<std::int16_t>(n), static_cast<std::int16_t>(-n)};
  std::vector<std::uint8_t> bytes = frame_bytes(frames);
  feed(a.rx, bytes);
  for (int k = 0; k < 1024; ++k) {
    ASSERT_EQ(a.rx.spec_re[k], k);
    ASSERT_EQ(a.rx.spec_im[k], -k);
  }
  EXPECT_EQ(a.rx.spec_re[1024], 7.0);
}

TEST_F(SignalPathTest, At8000TheCaptureEndsInZerosEveryBuffer) {
  start(a, "8000");
  make_path_transparent(a.rx);
  std::vector<Frame> frames(1000, {100, 200});
  for (int round = 0; round < 2; ++round) {
    // At 8000 a buffer holds only 1000 frames. The 5.0 refill each round shows that entries
    // 1000–1023 are zeroed on every buffer, not only on the first.
    std::fill(a.rx.spec_re.begin(), a.rx.spec_re.begin() + 1024, 5.0);
    std::fill(a.rx.spec_im.begin(), a.rx.spec_im.begin() + 1024, 5.0);
    std::vector<std::uint8_t> bytes = frame_bytes(frames);
    feed(a.rx, bytes);
    EXPECT_EQ(a.rx.spec_re[999], 100.0);
    EXPECT_EQ(a.rx.spec_im[999], 200.0);
    for (int k = 1000; k < 1024; ++k) {
      ASSERT_EQ(a.rx.spec_re[k], 0.0) << k;
      ASSERT_EQ(a.rx.spec_im[k], 0.0) << k;
    }
  }
}

// A window with a picture: the spectrum is drawn, then the markers, at the
// end of every buffer, even one without a whole frame.
class CountingCanvas : public CanvasWithPen {
 public:
  explicit CountingCanvas(std::vector<std::string>& log) : log_(log) {}
  int Width() const override { return 1024; }
  int Height() const override { return 300; }
  // Rectangle stands for the background fill of a spectrum drawing; lines are not logged.
  void Rectangle(int, int, int, int) override { log_.push_back("background"); }
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}

 private:
  std::vector<std::string>& log_;
};

class PictureWindow : public HeadlessWindow {
 public:
  // A window that returns a canvas makes the receiver draw the spectrum.
  Canvas* spektrum() override { return &canvas; }
  void display_fil() override { log.push_back("display_fil"); }
  std::vector<std::string> log;
  CountingCanvas canvas{log};
};

TEST_F(SignalPathTest, EveryBufferEndsWithSpectrumThenMarkers) {
  write_file("zerbin.ini", ini_text(default_settings()));
  PictureWindow window;
  RecordingAudioIn in;
  RecordingAudioOut out;
  Receiver rx(window, in, out);
  ASSERT_NO_THROW(rx.initsys());
  // Start-up may also draw; clearing the log keeps only what the two buffers cause.
  window.log.clear();

  std::vector<std::uint8_t> bytes = frame_bytes(tone_frames(4000, 1000.0, 32000.0, 5000.0));
  feed(rx, bytes);
  // Two bytes hold no whole frame, yet the buffer still ends with spectrum and markers.
  feed(rx, bytes, 2);
  EXPECT_EQ(window.log, (std::vector<std::string>{"background", "display_fil", "background",
                                                  "display_fil"}));
}

// ---------------------------------------------------------------------------
// Filter histories

TEST_F(SignalPathTest, CwHistoryFreezesOutsideCwAndContinuesInIt) {
  start(a);
  start(b);
  a.rx.select_usb();
  b.rx.select_usb();
  const std::vector<Frame> frames = tone_frames(4000, 1700.0, 32000.0, 6000.0);

  std::vector<std::uint8_t> bytes = frame_bytes(frames);
  feed(a.rx, bytes);
  feed(b.rx, bytes);
  // Outside CW the CW line is never written, so after a USB buffer it is still all zeros.
  EXPECT_TRUE(std::all_of(a.rx.cw_line.begin(), a.rx.cw_line.end(), [](double v) { return v == 0; }));

  // In CW each stored sample is b's SSB sample through the CW filter, on
  // the CW filter's own history.
  auto check_cw_round = [&] {
    a.rx.select_cw();
    // fir_step moves this copy forward one sample at a time, so at the end it must equal the
    // receiver's own line.
    FilterArray history = a.rx.cw_line;
    feed(a.rx, bytes);
    feed(b.rx, bytes);
    ASSERT_EQ(a.rx.out_count, 1000);
    for (int j = 0; j < 1000; ++j) {
      // b stays in USB, so its samples are what a's SSB path gives before the CW filter.
      const double expected = fir_step(a.rx.cw_coef, history, kCwTaps, b.rx.out_samples[j]);
      ASSERT_EQ(a.rx.out_samples[j], expected) << j;
    }
    EXPECT_EQ(a.rx.cw_line, history);
  };
  check_cw_round();

  a.rx.select_usb();
  // Back in USB, a's CW line must not move, and a's output matches b's again.
  const FilterArray frozen = a.rx.cw_line;
  feed(a.rx, bytes);
  feed(b.rx, bytes);
  EXPECT_EQ(a.rx.cw_line, frozen);
  EXPECT_EQ(a.rx.out_samples, b.rx.out_samples);

  // The second CW round picks up from the frozen line, not from a cleared one.
  check_cw_round();
}

TEST_F(SignalPathTest, RedesignKeepsEveryDelayLine) {
  start(a);
  std::vector<std::uint8_t> bytes = frame_bytes(tone_frames(4000, 1700.0, 32000.0, 6000.0));
  a.rx.select_cw();
  feed(a.rx, bytes);
  const Receiver& r = a.rx;
  const std::vector<FilterArray> lines = {r.del_i_line, r.del_q_line, r.ssb_i_line, r.ssb_q_line,
                                          r.cw_line};
  const FilterArray old_ssb = r.ssb_i_coef;
  const FilterArray old_trim = r.del_i_coef;

  // New values for ssbo, cwu and iq_delay make both redesigns produce different coefficients,
  // which the checks below confirm.
  a.rx.state.ssbo = 3100;
  a.rx.state.cwu = 600;
  a.rx.state.iq_delay = 40;
  a.rx.genfil();
  a.rx.design_trim_pair();

  EXPECT_NE(r.ssb_i_coef, old_ssb);
  EXPECT_NE(r.del_i_coef, old_trim);
  // The coefficients change but every delay line keeps its contents, so the filters go on without
  // restarting.
  EXPECT_EQ((std::vector<FilterArray>{r.del_i_line, r.del_q_line, r.ssb_i_line, r.ssb_q_line,
                                      r.cw_line}),
            lines);
}

// ---------------------------------------------------------------------------
// Playback

std::vector<std::int16_t> samples_of(const std::vector<std::uint8_t>& bytes, int count) {
  std::vector<std::int16_t> samples;
  for (int j = 0; j < count; ++j) {
    // Puts the little-endian bytes back together; the int16_t cast restores the sign.
    samples.push_back(static_cast<std::int16_t>(bytes[2 * j] | (bytes[2 * j + 1] << 8)));
  }
  return samples;
}

TEST_F(SignalPathTest, PlaybackCopiesTheBlockAndLeavesSizeAlone) {
  start(a, "8000");
  make_path_transparent(a.rx);
  std::vector<Frame> frames(1000);
  // n·37 − 20000 runs from −20000 to 16963, covering both signs.
  for (int n = 0; n < 1000; ++n) frames[n] = {static_cast<std::int16_t>(n * 37 - 20000), 0};
  std::vector<std::uint8_t> input = frame_bytes(frames);
  feed(a.rx, input);

  // Playback copies the block without using it up, so a second request gives the same samples.
  for (int twice = 0; twice < 2; ++twice) {
    std::vector<std::uint8_t> buffer(2000, 0xAA);
    std::int32_t size = 2000;
    EXPECT_TRUE(a.rx.AudioOut1FillBuffer(buffer.data(), size));
    EXPECT_EQ(size, 2000);
    const std::vector<std::int16_t> played = samples_of(buffer, 1000);
    for (int n = 0; n < 1000; ++n) ASSERT_EQ(played[n], n * 37 - 20000) << n;
  }
}

TEST_F(SignalPathTest, PlaybackBeforeAnyInputIsSilence) {
  start(a);
  std::vector<std::uint8_t> buffer(2000, 0xAA);
  std::int32_t size = 2000;
  a.rx.AudioOut1FillBuffer(buffer.data(), size);
  // Before any input the block is zero, so the whole 0xAA fill must be overwritten.
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(SignalPathTest, PlaybackBeyondTheBlockIsSilenceAndAnOddByteIsLeft) {
  start(a, "8000");
  a.rx.out_samples.fill(-2);
  // 9001 bytes are 4500 samples plus one odd byte. Samples past kOutputBlockSize are zero, and the
  // odd byte keeps its 0xAA.
  std::vector<std::uint8_t> buffer(9001, 0xAA);
  std::int32_t size = 9001;
  a.rx.AudioOut1FillBuffer(buffer.data(), size);
  const std::vector<std::int16_t> played = samples_of(buffer, 4500);
  EXPECT_TRUE(std::all_of(played.begin(), played.begin() + kOutputBlockSize,
                          [](std::int16_t s) { return s == -2; }));
  EXPECT_TRUE(std::all_of(played.begin() + kOutputBlockSize, played.end(),
                          [](std::int16_t s) { return s == 0; }));
  EXPECT_EQ(buffer[9000], 0xAA);
  EXPECT_EQ(size, 9001);
}

}  // namespace
}  // namespace zerbin::test
