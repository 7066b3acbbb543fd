// The spectrum handed from the audio thread to the window's thread: the
// queue keeps the buffers' bins in order, leaves bins out only when full,
// and wakes the reader; a receiver that hands its spectrum over draws,
// once the window's thread takes the bins, exactly what it would have
// drawn in the handler.

#include <poll.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "receiver/spectrum_queue.h"
#include "tests/receiver/receiver_rig.h"

namespace zerbin {
namespace {

SpectrumBins bins_marked(double value) {
  SpectrumBins b;
  b.re.fill(value);
  b.im.fill(-value);
  b.power.fill(value * value);
  return b;
}

bool wakes_up(const SpectrumQueue& q) {
  pollfd fd{q.wake_up_descriptor(), POLLIN, 0};
  return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN);
}

TEST(SpectrumQueueTest, KeepsOrderWakesTheReaderAndLeavesOutOnlyWhenFull) {
  SpectrumQueue q;
  EXPECT_FALSE(wakes_up(q));
  for (std::uint32_t k = 0; k < SpectrumQueue::kSlots; ++k) ASSERT_TRUE(q.push(bins_marked(k)));
  EXPECT_TRUE(wakes_up(q));
  EXPECT_FALSE(q.push(bins_marked(99)));  // full: the newest is left out
  EXPECT_EQ(q.left_out(), 1);

  q.acknowledge();
  EXPECT_FALSE(wakes_up(q));
  SpectrumBins out;
  for (std::uint32_t k = 0; k < SpectrumQueue::kSlots; ++k) {
    ASSERT_TRUE(q.pop(out));
    ASSERT_EQ(out.re[0], k);
    ASSERT_EQ(out.im[1023], -static_cast<double>(k));
    ASSERT_EQ(out.power[512], static_cast<double>(k) * k);
  }
  EXPECT_FALSE(q.pop(out));
  // Room again after the reader caught up.
  EXPECT_TRUE(q.push(bins_marked(100)));
  EXPECT_TRUE(wakes_up(q));
}

// One writer and one reader on two threads: every bin read whole (all three
// arrays from the same push) and in the order written.
TEST(SpectrumQueueTest, WriterAndReaderOnTwoThreadsSeeWholeBinsInOrder) {
  SpectrumQueue q;
  constexpr int kCount = 3000;
  std::thread writer([&] {
    for (int k = 0; k < kCount; ++k) {
      const SpectrumBins b = bins_marked(k);
      while (!q.push(b)) std::this_thread::yield();  // the reader catches up
    }
  });
  SpectrumBins out;
  int expected = 0;
  while (expected < kCount) {
    if (!q.pop(out)) {
      std::this_thread::yield();
      continue;
    }
    for (int j = 0; j < 1024; ++j) {
      ASSERT_EQ(out.re[j], expected);
      ASSERT_EQ(out.im[j], -expected);
      ASSERT_EQ(out.power[j], static_cast<double>(expected) * expected);
    }
    ++expected;
  }
  writer.join();
  EXPECT_FALSE(q.pop(out));
}

// A canvas that writes down every drawing call: two logs alike are two
// pictures alike, pixel for pixel.
class LoggingCanvas : public CanvasWithPen {
 public:
  int Width() const override { return 1024; }
  int Height() const override { return 300; }
  void Rectangle(int x1, int y1, int x2, int y2) override {
    add("R", x1, y1, x2, y2);
  }
  void MoveTo(int x, int y) override { add("M", x, y, 0, 0); }
  void LineTo(int x, int y) override { add("L", x, y, 0, 0); }
  std::vector<std::string> log;

 private:
  void add(const char* op, int a, int b, int c, int d) {
    const auto rgb = [](TColor c) {
      return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    };
    log.push_back(std::string(op) + std::to_string(a) + "," + std::to_string(b) + "," +
                  std::to_string(c) + "," + std::to_string(d) + " pen " + rgb(PenColor()) +
                  " brush " + rgb(BrushColor()));
  }
};

class LoggingWindow : public HeadlessWindow {
 public:
  Canvas* spektrum() override { return &canvas; }
  void display_fil() override { canvas.log.push_back("display_fil"); }
  void spectrum_drawn() override {
    canvas.log.push_back("spectrum_drawn");
    powers.push_back(rx->spectrum.power);
  }
  LoggingCanvas canvas;
  Receiver* rx = nullptr;
  std::vector<SpectrumArray> powers;
};

class SpectrumHandOverTest : public test::TempFolderTest {};

TEST_F(SpectrumHandOverTest, QueuedBinsDrawWhatTheHandlerWouldHaveDrawn) {
  test::write_file("zerbin.ini", test::ini_text(test::default_settings()));
  LoggingWindow direct_window, queued_window;
  test::RecordingAudioIn in_a, in_b;
  test::RecordingAudioOut out_a, out_b;
  Receiver direct(direct_window, in_a, out_a);
  Receiver queued(queued_window, in_b, out_b);
  direct_window.rx = &direct;
  queued_window.rx = &queued;
  SpectrumQueue queue;
  queued.spectrum_queue = &queue;
  ASSERT_NO_THROW(direct.initsys());
  ASSERT_NO_THROW(queued.initsys());
  direct_window.canvas.log.clear();
  queued_window.canvas.log.clear();
  direct_window.powers.clear();
  queued_window.powers.clear();

  // The picture's decay lives in spec_hold, one per program: each receiver
  // here draws from the same starting point.
  const SpectrumArray hold_before = spec_hold;
  // Five buffers, each different (the tone moves), so order matters.
  for (int b = 0; b < 5; ++b) {
    std::vector<std::uint8_t> bytes =
        test::frame_bytes(test::tone_frames(4000, 1000.0 + 700.0 * b, 32000.0, 5000.0));
    test::feed(direct, bytes);
    test::feed(queued, bytes);
  }
  // The audio thread's side draws nothing, and the outputs are the same.
  EXPECT_TRUE(queued_window.canvas.log.empty());
  EXPECT_EQ(queued.out_samples, direct.out_samples);

  spec_hold = hold_before;
  queued.show_queued_spectrum();
  EXPECT_EQ(queued_window.canvas.log, direct_window.canvas.log);
  ASSERT_EQ(queued_window.powers.size(), 5u);
  EXPECT_EQ(queued_window.powers, direct_window.powers);
  SpectrumBins none;
  EXPECT_FALSE(queue.pop(none));
}

}  // namespace
}  // namespace zerbin
