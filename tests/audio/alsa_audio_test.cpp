// The sound-card components through a real sound server: a private
// PulseAudio (started by CTest, see CMakeLists.txt) whose null sink "rx"
// is what ALSA's default device records from (its monitor) and whose null
// sink "tx" is where it plays. Signals go in with paplay and come out with
// parec, and are compared by frequency, level and continuity, since the
// server's start-up latency varies.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <thread>

#include "platform/audio/alsa_audio_in.h"
#include "platform/audio/alsa_audio_out.h"
#include "platform/audio/audio_thread.h"
#include "platform/audio/handler_lock.h"
#include "platform/audio/input_switch.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/record_played.h"
#include "platform/audio/wav_recorder.h"
#include "tests/support/test_signals.h"

namespace zerbin {
namespace {

using test::run_for;
using test::run_until;

// What pactl prints, or nothing when it fails.
QByteArray pactl(const QStringList& args) {
  QProcess p;
  p.start("pactl", args);
  if (!p.waitForFinished(5000) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput().trimmed();
}

// How many streams of a kind ("sink-inputs", "source-outputs") the server has.
int server_streams(const char* what) {
  const QByteArray out = pactl({"list", "short", what});
  return out.isEmpty() ? 0 : static_cast<int>(out.count('\n')) + 1;
}

class SoundServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr)
        << "run through ctest, which starts the test sound server";
    ASSERT_FALSE(pactl({"info"}).isEmpty()) << "the test sound server does not answer";
  }

  void TearDown() override {
    for (QProcess* p : {&feeder_, &recorder_}) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(2000)) p->kill();
        p->waitForFinished(2000);
      }
    }
  }

  std::string file(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }

  QTemporaryDir dir_;
  QProcess feeder_;    // paplay into rx
  QProcess recorder_;  // parec from tx.monitor
};

// ---- recording -----------------------------------------------------------------

constexpr int kInRate = 48000;
constexpr int kInFrames = 6000;  // 125 ms
constexpr double kIFreq = 1000.0, kIAmp = 8000.0;
constexpr double kQFreq = 2500.0, kQAmp = 4000.0;

struct Captured {
  std::uint8_t* address;
  std::int32_t size;
  std::vector<std::uint8_t> bytes;
};

// The longest run of consecutive buffers that carry the tone from end to
// end (every eighth of the buffer at full level).
std::pair<std::size_t, std::size_t> longest_tone_run(const std::vector<Captured>& got) {
  auto full = [](const Captured& c) {
    const std::vector<double> i = test::channel(c.bytes.data(), c.size, 2, 0);
    const std::size_t part = i.size() / 8;
    for (std::size_t k = 0; k < 8; ++k) {
      std::vector<double> piece(i.begin() + k * part, i.begin() + (k + 1) * part);
      if (test::rms(piece) < 0.8 * kIAmp / std::sqrt(2.0)) return false;
    }
    return true;
  };
  std::size_t best_start = 0, best_len = 0, start = 0, len = 0;
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (full(got[k])) {
      if (len++ == 0) start = k;
      if (len > best_len) best_start = start, best_len = len;
    } else {
      len = 0;
    }
  }
  return {best_start, best_len};
}

// The device woken once a buffer, and four times (set while it runs, so
// that it starts again): the buffers are the same either way.
class SoundServerInputTest : public ::testing::WithParamInterface<int>, public SoundServerTest {};

TEST_P(SoundServerInputTest, InputDeliversWholeBuffersInRingOrderWithILeftAndQRightIntact) {
  const std::string feed = file("iq.wav");
  const int seconds = 5;
  test::write_wav(feed, kInRate, 2,
                  test::interleave(test::tone(kIFreq, kIAmp, kInRate, seconds * kInRate),
                                   test::tone(kQFreq, kQAmp, kInRate, seconds * kInRate)));
  AlsaAudioIn in;
  in.FrameRate = kInRate;
  in.Stereo = true;
  in.BufferSize = kInFrames * 4;
  in.NumBuffers = 4;
  std::vector<Captured> got;
  in.OnBufferFilled = [&](std::uint8_t* buffer, std::int32_t& size) {
    got.push_back({buffer, size, std::vector<std::uint8_t>(buffer, buffer + size)});
    return true;
  };
  ASSERT_TRUE(in.Start());
  in.SetWakeUpsPerBuffer(GetParam());
  ASSERT_TRUE(in.Running());
  feeder_.start("paplay", {"-d", "rx", QString::fromStdString(feed)});
  ASSERT_TRUE(run_until([&] { return longest_tone_run(got).second >= 6; }, 6000))
      << got.size() << " buffers, none or too few with the tone";
  in.Stop();
  EXPECT_EQ(in.Overruns(), 0);  // nothing lost while the program kept up

  for (const Captured& c : got) EXPECT_EQ(c.size, in.BufferSize);
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].address, got[k % 4].address) << "buffer " << k;
    if (k > 0 && k < 4) {
      EXPECT_NE(got[k].address, got[k - 1].address);
    }
  }

  // The run of tone buffers, joined: each channel is its own tone at its
  // own level, without a lost or repeated frame between the buffers.
  const auto [first, count] = longest_tone_run(got);
  std::vector<double> i, q;
  for (std::size_t k = first; k < first + count; ++k) {
    const auto ci = test::channel(got[k].bytes.data(), got[k].size, 2, 0);
    const auto cq = test::channel(got[k].bytes.data(), got[k].size, 2, 1);
    i.insert(i.end(), ci.begin(), ci.end());
    q.insert(q.end(), cq.begin(), cq.end());
  }
  EXPECT_NEAR(test::dominant_frequency(i, kInRate), kIFreq, 10.0);
  EXPECT_NEAR(test::dominant_frequency(q, kInRate), kQFreq, 10.0);
  EXPECT_NEAR(test::rms(i) / test::rms(q), kIAmp / kQAmp, 0.05 * kIAmp / kQAmp);
  EXPECT_LT(test::tone_break(i, kIFreq, kInRate), 0.01 * kIAmp);
  EXPECT_LT(test::tone_break(q, kQFreq, kInRate), 0.01 * kQAmp);
}

INSTANTIATE_TEST_SUITE_P(WakeUps, SoundServerInputTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "PerBuffer" + std::to_string(info.param); });

// The program's input (the card, or a recording opened in the window) put
// on an audio thread: the card, a recording played in its place, and the
// card again all raise their buffers on that thread under the handler
// lock, never on the caller's; the recording is made and closed there.
TEST_F(SoundServerTest, InputSwitchOnAnAudioThreadPlaysTheCardAndRecordingsThere) {
  const std::string recording = file("recording.wav");
  test::write_wav(recording, kInRate, 2,
                  test::interleave(test::tone(kIFreq, kIAmp, kInRate, kInRate),
                                   test::tone(kQFreq, kQAmp, kInRate, kInRate)));
  AudioThread thread;
  auto card_owned = std::make_unique<AlsaAudioIn>();
  AlsaAudioIn* card = card_owned.get();
  InputSwitch input(std::move(card_owned), [card] { card->Stop(); });
  input.FrameRate = kInRate;
  input.Stereo = true;
  input.BufferSize = kInFrames * 4;
  std::atomic<int> on_thread{0}, elsewhere{0}, from_file{0};
  input.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) {
    if (!thread.is_current() || !HandlerLock::held()) ++elsewhere;
    else ++on_thread;
    // The handler sees which component plays, as the receiver would.
    if (input.file() != nullptr) ++from_file;
    return true;
  };
  ASSERT_TRUE(input.RunOn(&thread));
  const auto more_buffers = [&](int count) {
    const int until = on_thread + count;
    return run_until([&] { return on_thread >= until; }, 6000);
  };
  ASSERT_TRUE(input.Start());
  EXPECT_TRUE(card->Running());
  ASSERT_TRUE(more_buffers(2)) << "the card delivered nothing";

  ASSERT_EQ(input.play_file(recording), "");
  ASSERT_NE(input.file(), nullptr);
  EXPECT_FALSE(card->Running());
  ASSERT_TRUE(more_buffers(3)) << "the recording delivered nothing";
  EXPECT_GE(from_file, 3);

  ASSERT_TRUE(input.back_to_usual());
  EXPECT_EQ(input.file(), nullptr);
  EXPECT_TRUE(card->Running());
  const int file_buffers = from_file;
  ASSERT_TRUE(more_buffers(2)) << "the card did not come back";
  EXPECT_EQ(from_file, file_buffers);
  card->Stop();
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(SoundServerTest, InputStopsAndClosesTheDeviceWhenNoBufferIsLeft) {
  AlsaAudioIn in;
  in.FrameRate = kInRate;
  in.Stereo = true;
  in.BufferSize = 2400;  // 12.5 ms
  int events = 0;
  in.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) { ++events; return false; };
  ASSERT_TRUE(in.Start());
  EXPECT_EQ(server_streams("source-outputs"), 1);
  ASSERT_TRUE(run_until([&] { return !in.Running(); }, 4000));
  run_for(200);
  EXPECT_EQ(events, 4);
  EXPECT_EQ(server_streams("source-outputs"), 0);
}

TEST_F(SoundServerTest, InputGoesOnAfterTheProgramFellBehind) {
  AlsaAudioIn in;
  in.FrameRate = kInRate;
  in.Stereo = true;
  in.BufferSize = kInFrames * 4;
  int events = 0;
  in.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) {
    // Holding the UI thread for longer than the ring of 0.5 s.
    if (++events == 2) std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return true;
  };
  ASSERT_TRUE(in.Start());
  ASSERT_TRUE(run_until([&] { return events >= 2 + 6; }, 6000));
  EXPECT_GE(in.Overruns(), 1);
  EXPECT_TRUE(in.Running());
}

// ---- playback ------------------------------------------------------------------

constexpr int kOutRate = 8000;
constexpr double kOutFreq = 1000.0, kOutAmp = 10000.0;

// Writes an unbroken tone across buffers and notes when it was called.
struct ToneFill {
  std::int64_t next = 0;
  std::vector<std::int16_t> written;
  std::vector<std::uint8_t*> addresses;
  bool start_returned = false;
  int calls_inside_start = 0;
  std::function<bool(int call)> result_of = [](int) { return true; };

  bool operator()(std::uint8_t* buffer, std::int32_t& size) {
    const int call = static_cast<int>(addresses.size());
    addresses.push_back(buffer);
    if (!start_returned) ++calls_inside_start;
    const auto t = test::tone(kOutFreq, kOutAmp, kOutRate, size / 2, next);
    next += size / 2;
    for (std::size_t k = 0; k < t.size(); ++k) qToLittleEndian<qint16>(t[k], buffer + 2 * k);
    written.insert(written.end(), t.begin(), t.end());
    return result_of(call);
  }
};

void configure_out(AlsaAudioOut& out) {
  out.FrameRate = kOutRate;
  out.Stereo = false;
  out.BufferSize = 2000;
  out.NumBuffers = 4;
}

TEST_F(SoundServerTest, OutputFillsFourBuffersInsideStartAndPlaysWhatTheHandlerWrote) {
  const std::string heard = file("heard.raw");
  recorder_.setStandardOutputFile(QString::fromStdString(heard));
  recorder_.start("parec", {"-d", "tx.monitor", "--raw", "--format=s16le", "--rate=8000",
                            "--channels=1", "--latency-msec=20"});
  ASSERT_TRUE(run_until([&] { return server_streams("source-outputs") == 1; }, 3000));

  const std::string copy = file("copy.wav");
  WavRecorder tee;
  ASSERT_EQ(tee.open(copy, kOutRate, 1), "");
  AlsaAudioOut out;
  configure_out(out);
  ToneFill fill;
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  record_played(out, tee);
  ASSERT_TRUE(out.Start());
  fill.start_returned = true;
  EXPECT_EQ(fill.calls_inside_start, 4);
  ASSERT_TRUE(run_until([&] { return fill.addresses.size() >= 4 + 6; }, 4000));
  run_for(300);  // the last buffers on their way through the server
  EXPECT_EQ(out.Underruns(), 0);
  out.Stop();
  tee.close();
  recorder_.terminate();
  recorder_.waitForFinished(2000);

  // Ring order: four distinct buffers, refilled in the order they played.
  for (std::size_t k = 0; k < fill.addresses.size(); ++k) {
    EXPECT_EQ(fill.addresses[k], fill.addresses[k % 4]) << "buffer " << k;
  }
  EXPECT_EQ(test::read_wav(copy).samples, fill.written);

  std::ifstream raw(heard, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  const std::vector<double> all =
      test::channel(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                    static_cast<std::int32_t>(bytes.size()), 1, 0);
  // The longest stretch where the tone is heard, in windows of 20 ms.
  constexpr std::size_t kWin = 160;
  std::size_t from = 0, to = 0, run_start = 0;
  for (std::size_t w = 0; (w + 1) * kWin <= all.size(); ++w) {
    const std::vector<double> piece(all.begin() + w * kWin, all.begin() + (w + 1) * kWin);
    if (test::rms(piece) < 0.8 * kOutAmp / std::sqrt(2.0)) {
      run_start = (w + 1) * kWin;
    } else if ((w + 1) * kWin - run_start > to - from) {
      from = run_start;
      to = (w + 1) * kWin;
    }
  }
  ASSERT_GE(to - from, std::size_t{kOutRate / 2}) << all.size() << " samples heard";
  const std::vector<double> tone(all.begin() + from, all.begin() + to);
  EXPECT_NEAR(test::dominant_frequency(tone, kOutRate), kOutFreq, 10.0);
  EXPECT_NEAR(test::rms(tone), kOutAmp / std::sqrt(2.0), 0.05 * kOutAmp);
  EXPECT_LT(test::tone_break(tone, kOutFreq, kOutRate), 0.01 * kOutAmp);
}

TEST_F(SoundServerTest, OutputDoesNotStartWhenTheFirstFillSaysFalse) {
  AlsaAudioOut out;
  configure_out(out);
  ToneFill fill;
  fill.result_of = [](int) { return false; };
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(out.Start());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(fill.addresses.size(), 1u);
  EXPECT_FALSE(out.Running());
  EXPECT_EQ(server_streams("sink-inputs"), 0);
}

TEST_F(SoundServerTest, OutputPlaysOutWhatIsQueuedThenClosesTheDevice) {
  AlsaAudioOut out;
  configure_out(out);
  out.BufferSize = 400;  // 25 ms
  ToneFill fill;
  fill.result_of = [](int call) { return call < 4; };
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  ASSERT_TRUE(out.Start());
  EXPECT_EQ(server_streams("sink-inputs"), 1);
  // The order is the point, not the speed: a fresh stream on the sound
  // server may stand a few seconds before it starts to play (seen at 4 s).
  ASSERT_TRUE(run_until([&] { return !out.Running(); }, 15000));
  EXPECT_EQ(fill.addresses.size(), 8u);
  EXPECT_EQ(server_streams("sink-inputs"), 0);
}

// The program looks at the device again only after it has played all it
// was given and run dry (a busy machine, a long paint). A device in that
// state may still report what it held as not yet played, though it never
// will play it: with nothing more to play it must close all the same, and
// with more it must go on. Whether the sound server has begun to play by
// the time the program looks away varies, so the first case is tried a
// few times over.
TEST_F(SoundServerTest, OutputClosesWhenTheProgramLooksAgainOnlyAfterTheDeviceRanDry) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    AlsaAudioOut out;
    configure_out(out);
    out.BufferSize = 400;  // 25 ms
    ToneFill fill;
    fill.result_of = [](int call) { return call < 4; };
    out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
    ASSERT_TRUE(out.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // 100 ms queued
    ASSERT_TRUE(run_until([&] { return !out.Running(); }, 15000));
    EXPECT_EQ(fill.addresses.size(), 8u);
    EXPECT_EQ(server_streams("sink-inputs"), 0);
  }
}

TEST_F(SoundServerTest, OutputGoesOnWhenTheProgramLooksAgainOnlyAfterTheDeviceRanDry) {
  AlsaAudioOut out;
  configure_out(out);
  out.BufferSize = 400;  // 25 ms
  ToneFill fill;
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  ASSERT_TRUE(out.Start());
  // Playing (the first buffer came back for a refill), then looked at
  // again only after far longer than the 100 ms queued.
  ASSERT_TRUE(run_until([&] { return fill.addresses.size() >= 5; }, 15000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(run_until([&] { return fill.addresses.size() >= 5 + 20; }, 15000))
      << fill.addresses.size() << " fills";
  EXPECT_TRUE(out.Running());
  EXPECT_GE(out.Underruns(), 1);
}

TEST_F(SoundServerTest, OutputGoesOnAfterTheProgramFellBehind) {
  AlsaAudioOut out;
  configure_out(out);
  int calls = 0;
  out.OnFillBuffer = [&](std::uint8_t*, std::int32_t&) {
    // The first refill holds the UI thread for longer than the ring's 0.5 s.
    if (++calls == 5) std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return true;
  };
  ASSERT_TRUE(out.Start());
  // All four buffers played meanwhile: refilled at once, and more after.
  ASSERT_TRUE(run_until([&] { return calls >= 5 + 5; }, 5000));
  EXPECT_GE(out.Underruns(), 1);
  EXPECT_TRUE(out.Running());
}

// ---- the sound server restarting ------------------------------------------------

// The folder the test sound server lives in, from its socket's address.
std::string sound_server_dir() {
  const std::string socket = std::getenv("PULSE_SERVER");
  const std::string marker = "/runtime/pulse/native";
  return socket.substr(socket.find(':') + 1, socket.size() - marker.size() - socket.find(':') - 1);
}

bool sound_server(const char* command) {
  return QProcess::execute(ZERBIN_TEST_SOUND_SERVER,
                           {command, QString::fromStdString(sound_server_dir())}) == 0;
}

// Stops the server under a running stream, checks the notice, starts it
// again and waits for the stream to come back by itself.
TEST_F(SoundServerTest, OutputReconnectsByItselfWhenTheSoundServerRestarts) {
  AlsaAudioOut out;
  configure_out(out);
  ToneFill fill;
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  std::vector<std::string> notices;
  out.OnDeviceNotice = [&](const std::string& text) { notices.push_back(text); };
  ASSERT_TRUE(out.Start());
  ASSERT_TRUE(run_until([&] { return fill.addresses.size() >= 6; }, 4000));

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(sound_server("stop"));
  ASSERT_TRUE(run_until([&] { return !notices.empty(); }, 8000)) << "no word of the loss";
  EXPECT_EQ(notices, std::vector<std::string>{"Sound output lost \u2014 reconnecting\u2026"});
  EXPECT_TRUE(out.Reconnecting());
  run_for(2500);  // retries against no server say nothing more
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  ASSERT_TRUE(sound_server("start"));
  ASSERT_TRUE(run_until([&] { return notices.size() == 2; }, 8000)) << "did not come back";
  EXPECT_EQ(notices.back(), "");
  EXPECT_TRUE(out.Running());
  EXPECT_FALSE(out.Reconnecting());
  // Playing again: the device asks for buffers at its pace.
  const std::size_t back = fill.addresses.size();
  ASSERT_TRUE(run_until([&] { return fill.addresses.size() >= back + 8; }, 6000));
  EXPECT_EQ(server_streams("sink-inputs"), 1);
}

// The user picks another device (or none) while the lost one is awaited:
// the retries end and so does the notice.
TEST_F(SoundServerTest, OutputStoppedWhileReconnectingTakesBackItsNotice) {
  AlsaAudioOut out;
  configure_out(out);
  ToneFill fill;
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  std::vector<std::string> notices;
  out.OnDeviceNotice = [&](const std::string& text) { notices.push_back(text); };
  ASSERT_TRUE(out.Start());
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(sound_server("stop"));
  ASSERT_TRUE(run_until([&] { return !notices.empty(); }, 8000)) << "no word of the loss";
  out.Stop();
  EXPECT_FALSE(out.Reconnecting());
  EXPECT_EQ(notices, (std::vector<std::string>{"Sound output lost \u2014 reconnecting\u2026", ""}));
  ASSERT_TRUE(sound_server("start"));
  ::testing::internal::GetCapturedStderr();
  run_for(1500);  // no retry is left to start it behind the user's back
  EXPECT_FALSE(out.Running());
  EXPECT_EQ(notices.size(), 2u);
}

TEST_F(SoundServerTest, InputReconnectsByItselfWhenTheSoundServerRestarts) {
  AlsaAudioIn in;
  in.FrameRate = kInRate;
  in.Stereo = true;
  in.BufferSize = 2400;  // 12.5 ms
  int events = 0;
  in.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) { ++events; return true; };
  std::vector<std::string> notices;
  in.OnDeviceNotice = [&](const std::string& text) { notices.push_back(text); };
  ASSERT_TRUE(in.Start());
  ASSERT_TRUE(run_until([&] { return events >= 8; }, 4000));

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(sound_server("stop"));
  ASSERT_TRUE(run_until([&] { return !notices.empty(); }, 8000)) << "no word of the loss";
  EXPECT_EQ(notices, std::vector<std::string>{"Sound input lost \u2014 reconnecting\u2026"});
  run_for(2500);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

  ASSERT_TRUE(sound_server("start"));
  ASSERT_TRUE(run_until([&] { return notices.size() == 2; }, 8000)) << "did not come back";
  EXPECT_EQ(notices.back(), "");
  EXPECT_FALSE(in.Reconnecting());
  const int back = events;
  ASSERT_TRUE(run_until([&] { return events >= back + 8; }, 6000));
  EXPECT_EQ(server_streams("source-outputs"), 1);
}

// ---- a device that is not there ----------------------------------------------------

struct MissingDeviceCase {
  const char* name;
  std::function<bool()> start;
  const char* role;
};

void PrintTo(const MissingDeviceCase& c, std::ostream* os) { *os << c.name; }

class MissingDevice : public ::testing::WithParamInterface<MissingDeviceCase>, public SoundServerTest {};

TEST_P(MissingDevice, StartSaysFalseWithOneLineNamingDeviceAndReason) {
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(GetParam().start());
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::regex line(std::string("zerbin: cannot open ") + GetParam().role +
                        " \"plughw:99\": [^\\n]+\\n");
  EXPECT_TRUE(std::regex_match(err, line)) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cards, MissingDevice,
    ::testing::Values(
        MissingDeviceCase{"Input",
                          [] {
                            AlsaAudioIn in;
                            in.Stereo = true;
                            in.WaveDevice = 99;
                            int events = 0;
                            in.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) { ++events; return true; };
                            const bool started = in.Start();
                            run_for(100);
                            return started || events > 0;
                          },
                          "sound input"},
        MissingDeviceCase{"Output",
                          [] {
                            AlsaAudioOut out;
                            out.WaveDevice = 99;
                            int calls = 0;
                            out.OnFillBuffer = [&](std::uint8_t*, std::int32_t&) { ++calls; return true; };
                            return out.Start() || calls > 0;
                          },
                          "sound output"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin
