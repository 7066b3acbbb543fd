// The program's input on an audio thread, as the window runs it: a window
// event that starts the input (or makes any other call to the audio
// thread) lets the handler lock go while the call runs, yet the buffers
// that fall due before the event has ended are handled only after it, in
// order and none lost, as they would be with everything on one thread.
// A recording stands in for the sound card, so every frame is known.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <QtEndian>

#include "platform/audio/alsa_audio_in.h"
#include "platform/audio/audio_thread.h"
#include "platform/audio/handler_lock.h"
#include "platform/audio/input_switch.h"
#include "tests/support/test_signals.h"

namespace zerbin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 8000;
constexpr int kBufferFrames = 80;  // 10 ms
constexpr int kFileFrames = 16000;
constexpr int kWatchedBuffers = 30;

// Frame k of the recording: I is k, Q its negative, so a lost, repeated
// or misplaced frame shows.
std::vector<std::int16_t> numbered_frames() {
  std::vector<std::int16_t> s;
  for (int k = 0; k < kFileFrames; ++k) {
    s.push_back(static_cast<std::int16_t>(k));
    s.push_back(static_cast<std::int16_t>(-k));
  }
  return s;
}

struct HoldCase {
  const char* name;
  int calls_after_start;  // further calls the event makes to the audio thread
  int event_ms;           // how long the event goes on after Start
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class WindowEventOnAudioThread : public ::testing::TestWithParam<HoldCase> {};

TEST_P(WindowEventOnAudioThread, BuffersDueMeanwhileComeAfterTheEventInOrder) {
  const HoldCase& c = GetParam();
  QTemporaryDir dir;
  const std::string path = dir.filePath("numbered.wav").toStdString();
  test::write_wav(path, kRate, 2, numbered_frames());

  AudioThread thread;
  auto card_owned = std::make_unique<AlsaAudioIn>();
  AlsaAudioIn* card = card_owned.get();
  InputSwitch input(std::move(card_owned), [card] { card->Stop(); });
  input.FrameRate = kRate;
  input.Stereo = true;
  input.BufferSize = kBufferFrames * 4;
  input.begin_with_file(path);
  ASSERT_TRUE(input.RunOn(&thread));

  // Written by the handler under the handler lock; read under it too.
  std::vector<std::int16_t> first_i, first_q;
  first_i.reserve(kWatchedBuffers);
  first_q.reserve(kWatchedBuffers);
  int torn = 0;  // buffers whose frames do not follow one another
  std::atomic<bool> event_going_on{false};
  std::atomic<int> handled_during_event{0}, handled{0};
  input.OnBufferFilled = [&](std::uint8_t* buffer, std::int32_t& size) {
    if (event_going_on) ++handled_during_event;
    if (first_i.size() < kWatchedBuffers) {
      const auto i0 = qFromLittleEndian<qint16>(buffer);
      first_i.push_back(i0);
      first_q.push_back(qFromLittleEndian<qint16>(buffer + 2));
      for (int k = 1; k < size / 4; ++k) {
        if (qFromLittleEndian<qint16>(buffer + 4 * k) != static_cast<qint16>(i0 + k)) {
          ++torn;
          break;
        }
      }
    }
    ++handled;
    return true;
  };

  {
    HandlerLock::Scope window_event;  // as WindowApplication holds it
    event_going_on = true;
    ASSERT_TRUE(input.Start());
    // The rest of the event, past the time the first buffers fall due,
    // with calls to the audio thread in it (each lets the lock go).
    const auto until = Clock::now() + std::chrono::milliseconds(c.event_ms);
    for (int k = 0; k < c.calls_after_start || Clock::now() < until; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      if (k < c.calls_after_start) thread.run([] {});
    }
    event_going_on = false;
  }

  ASSERT_TRUE(test::run_until([&] { return handled >= kWatchedBuffers; }, 20000))
      << handled << " buffers handled";
  HandlerLock::Scope read;
  EXPECT_EQ(handled_during_event, 0);
  EXPECT_EQ(torn, 0);
  ASSERT_EQ(first_i.size(), static_cast<std::size_t>(kWatchedBuffers));
  for (int b = 0; b < kWatchedBuffers; ++b) {
    EXPECT_EQ(first_i[b], b * kBufferFrames) << "buffer " << b;
    EXPECT_EQ(first_q[b], -b * kBufferFrames) << "buffer " << b;
  }
  card->Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowEventOnAudioThread,
    ::testing::Values(HoldCase{"StartAloneThenTheEventGoesOn", 0, 60},
                      HoldCase{"StartThenMoreCalls", 40, 60},
                      HoldCase{"StartThenCallsPastTheRing", 40, 200}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin
