// The WAV-file stand-ins for the sound card: the format checks, the paced
// input with its loop, the paced output and its file, and the rules every
// audio component keeps (ring order, Boolean results, one event at a time).

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/audio/record_played.h"
#include "platform/audio/wav_check.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_file_audio_out.h"
#include "platform/audio/wav_recorder.h"
#include "tests/support/test_signals.h"

namespace zerbin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::run_for;
using test::run_until;

// Both the I/Q input and the audio output run at this one rate, so a buffer of the same frame
// count lasts the same time on either side.
constexpr int kRate = 8000;
constexpr int kFramesPerBuffer = 1000;  // 125 ms at 8000 Hz

// Frame k of the test recordings: I and Q distinct from each other and
// from every other frame of the file, so any slip shows.
std::int16_t left_of(int k) { return static_cast<std::int16_t>(k * 3 - 20000); }
std::int16_t right_of(int k) { return static_cast<std::int16_t>(15000 - k * 5); }

std::vector<std::int16_t> numbered_frames(int count) {
  std::vector<std::int16_t> s;
  for (int k = 0; k < count; ++k) {
    s.push_back(left_of(k));
    s.push_back(right_of(k));
  }
  return s;
}

// A WAV written byte by byte, for files libsndfile would not write: a
// data chunk whose declared length and actual bytes both end part-way
// through a frame.
void write_raw_stereo_wav(const std::string& path, const std::vector<std::int16_t>& samples,
                          std::uint32_t extra_bytes, std::uint32_t declared_data_bytes) {
  // The sample bytes are written little-endian, as a WAV data chunk holds them.
  std::string data;
  for (std::int16_t v : samples) {
    char b[2];
    qToLittleEndian<qint16>(v, b);
    data.append(b, 2);
  }
  // Filler after the whole frames: 2 extra bytes are half of a 4-byte stereo frame, which a reader
  // must drop.
  data.append(extra_bytes, '\x11');
  auto u32 = [](std::uint32_t v) { char b[4]; qToLittleEndian(v, b); return std::string(b, 4); };
  auto u16 = [](std::uint16_t v) { char b[2]; qToLittleEndian(v, b); return std::string(b, 2); };
  // The RIFF size comes from the declared data length, not the bytes really written: 36 is 4 for
  // "WAVE", 8 + 16 for the fmt chunk and 8 for the data chunk's header.
  std::string out = "RIFF" + u32(36 + declared_data_bytes) + "WAVE";
  // The fmt chunk: PCM (1), 2 channels, the rate, 4 bytes per frame (so the byte rate is rate ×
  // 4), a block align of 4 and 16 bits per sample.
  out += "fmt " + u32(16) + u16(1) + u16(2) + u32(kRate) + u32(kRate * 4) + u16(4) + u16(16);
  // The declared length may differ from what follows: e.g. 6400 declared with only 6002 bytes
  // present, so the file ends before the length its header gives.
  out += "data" + u32(declared_data_bytes) + data;
  std::ofstream(path, std::ios::binary) << out;
}

// Each test gets its own temporary folder, which goes with the fixture.
class WavTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }

  // An 8000 Hz stereo input, 1000-frame buffers, ring of 4.
  static void configure_iq(TAudioIn& in) {
    in.FrameRate = kRate;
    in.Stereo = true;
    // BufferSize counts bytes: 1000 frames × 2 channels × 2 bytes = 4000, the size every input
    // buffer arrives with.
    in.BufferSize = kFramesPerBuffer * 4;
    in.NumBuffers = 4;
  }
  static void configure_audio(TAudioOut& out) {
    out.FrameRate = kRate;
    out.Stereo = false;
    // Mono output: 1000 frames × 2 bytes = 2000 bytes per buffer, 125 ms at 8000 Hz like the
    // input's.
    out.BufferSize = kFramesPerBuffer * 2;
    out.NumBuffers = 4;
  }

  QTemporaryDir dir_;
};

// ---- the up-front check of an I/Q file ----------------------------------

struct BadFileCase {
  const char* name;
  // Writes the bad file at the given path; for the missing-file case nothing is written, so the
  // check meets no file at all.
  std::function<void(const std::string&)> make;  // nullptr: no file at all
  // A piece of text the check's message must contain, beside the quoted path.
  const char* complaint;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class IqFileCheck : public ::testing::WithParamInterface<BadFileCase>, public WavTest {};

TEST_P(IqFileCheck, NamesTheFileAndWhatIsWrong) {
  const std::string path = file("input.wav");
  if (GetParam().make) GetParam().make(path);
  const std::string message = check_iq_file(path, kRate);
  // The message must quote the path in double quotes, so the user sees which file is meant.
  EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
  EXPECT_NE(message.find(GetParam().complaint), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, IqFileCheck,
    ::testing::Values(
        BadFileCase{"Missing", nullptr, "cannot be opened: No such file or directory"},
        BadFileCase{"Mono",
                    [](const std::string& p) { test::write_wav(p, kRate, 1, std::vector<std::int16_t>(800)); },
                    "has 1 channel; it needs 2"},
        BadFileCase{"EightBit",
                    [](const std::string& p) {
                      // 8-bit WAV is unsigned PCM; the check must refuse it by bit depth, not by
                      // channel count or rate.
                      test::write_wav(p, kRate, 2, numbered_frames(400), SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
                    },
                    "holds 8-bit PCM samples; it needs 16- or 24-bit PCM or 32-bit float"},
        BadFileCase{"Compressed",
                    [](const std::string& p) {
                      test::write_wav(p, kRate, 2, numbered_frames(400), SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
                    },
                    "holds compressed samples"},
        BadFileCase{"WrongRate",
                    [](const std::string& p) { test::write_wav(p, 44100, 2, numbered_frames(400)); },
                    "recorded at 44100 Hz; the receiver runs at 8000 Hz"},
        BadFileCase{"NotSound",
                    [](const std::string& p) { std::ofstream(p) << "samplefrequenz=48000\r\n"; },
                    "is not a sound file"},
        BadFileCase{"NoFrames",
                    [](const std::string& p) { write_raw_stereo_wav(p, {}, 2, 2); },
                    "holds no complete frame"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WavTest, AStereoSixteenBitFileAtTheRateIsAccepted) {
  const std::string path = file("iq.wav");
  test::write_wav(path, kRate, 2, numbered_frames(100));
  // An empty message means the file is accepted; the same file is refused at 48000 Hz, so the rate
  // is really compared.
  EXPECT_EQ(check_iq_file(path, kRate), "");
  EXPECT_NE(check_iq_file(path, 48000), "");
}

// ---- WAV input ---------------------------------------------------------------

TEST_F(WavTest, InputRefusesABadFileWithOneLineAndNoEvents) {
  const std::string path = file("mono.wav");
  test::write_wav(path, kRate, 1, std::vector<std::int16_t>(8000));
  WavFileAudioIn in(path);
  configure_iq(in);
  int events = 0;
  in.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) { ++events; return true; };

  ::testing::internal::CaptureStderr();
  // A refused file makes Start fail and print exactly one line: the check's own message after the
  // program's prefix.
  EXPECT_FALSE(in.Start());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "zerbin: " + check_iq_file(path, kRate) + "\n");
  EXPECT_FALSE(in.Running());
  // Events are given 300 ms to come in, more than two 125 ms buffer-times, to show that none were
  // queued.
  run_for(300);
  EXPECT_EQ(events, 0);
}

TEST_F(WavTest, InputDeliversFullBuffersInRingOrderILeftQRight) {
  const std::string path = file("iq.wav");
  test::write_wav(path, kRate, 2, numbered_frames(7000));
  WavFileAudioIn in(path);
  configure_iq(in);
  std::vector<std::uint8_t*> addresses;
  std::vector<std::int32_t> sizes;
  std::vector<std::int16_t> seen;
  in.OnBufferFilled = [&](std::uint8_t* buffer, std::int32_t& size) {
    addresses.push_back(buffer);
    sizes.push_back(size);
    // `size` is in bytes, so size / 2 little-endian 16-bit samples are read from each buffer.
    for (int k = 0; k < size / 2; ++k) seen.push_back(qFromLittleEndian<qint16>(buffer + 2 * k));
    return true;
  };
  ASSERT_TRUE(in.Start());
  // Six buffers are awaited so the ring of four is seen to wrap round to its first two buffers.
  ASSERT_TRUE(run_until([&] { return addresses.size() >= 6; }, 3000));
  in.Stop();

  for (std::int32_t s : sizes) EXPECT_EQ(s, 4000);
  // Four distinct buffers, then the first again.
  for (int k = 0; k < 4; ++k)
    for (int j = k + 1; j < 4; ++j) EXPECT_NE(addresses[k], addresses[j]);
  EXPECT_EQ(addresses[4], addresses[0]);
  EXPECT_EQ(addresses[5], addresses[1]);
  for (int k = 0; k < 6000; ++k) {
    ASSERT_EQ(seen[2 * k], left_of(k)) << "frame " << k;
    ASSERT_EQ(seen[2 * k + 1], right_of(k)) << "frame " << k;
  }
}

// A file of 1500 whole frames however its end looks; three buffers of
// 1000 run through it twice.
struct FileEndCase {
  const char* name;
  // Bytes written after the 1500 whole frames.
  std::uint32_t extra_bytes;
  // The data length the header declares; it may exceed what is written.
  std::uint32_t declared_bytes;
};

void PrintTo(const FileEndCase& c, std::ostream* os) { *os << c.name; }

class InputLoop : public ::testing::WithParamInterface<FileEndCase>, public WavTest {};

TEST_P(InputLoop, StartsOverAfterTheLastWholeFrame) {
  const std::string path = file("iq.wav");
  // 1500 frames are 6000 bytes; the cases add nothing, half a frame declared and present, or half
  // a frame present while 6400 bytes are declared.
  write_raw_stereo_wav(path, numbered_frames(1500), GetParam().extra_bytes,
                       GetParam().declared_bytes);
  ASSERT_EQ(check_iq_file(path, kRate), "");
  WavFileAudioIn in(path);
  configure_iq(in);
  std::vector<std::int16_t> seen;
  in.OnBufferFilled = [&](std::uint8_t* buffer, std::int32_t& size) {
    for (int k = 0; k < size / 2; ++k) seen.push_back(qFromLittleEndian<qint16>(buffer + 2 * k));
    return true;
  };
  ASSERT_TRUE(in.Start());
  // Three 1000-frame buffers are 6000 samples, i.e. 3000 frames: twice through the 1500-frame
  // file.
  ASSERT_TRUE(run_until([&] { return seen.size() >= 3 * 2000; }, 3000));
  in.Stop();
  for (int n = 0; n < 3000; ++n) {
    // Frame 1500 must read as frame 0: the input starts over after the last whole frame, skipping
    // any half frame or missing declared bytes.
    ASSERT_EQ(seen[2 * n], left_of(n % 1500)) << "frame " << n;
    ASSERT_EQ(seen[2 * n + 1], right_of(n % 1500)) << "frame " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    FileEnds, InputLoop,
    ::testing::Values(FileEndCase{"WholeFrames", 0, 6000},
                      FileEndCase{"HalfAFrameMore", 2, 6002},
                      FileEndCase{"CutShortOfItsHeader", 2, 6400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WavTest, InputIsPacedOneBufferPerBufferTime) {
  const std::string path = file("iq.wav");
  test::write_wav(path, kRate, 2, numbered_frames(4000));
  WavFileAudioIn in(path);
  configure_iq(in);
  std::vector<double> at;  // seconds after Start
  Clock::time_point start;
  in.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) {
    at.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return true;
  };
  start = Clock::now();
  ASSERT_TRUE(in.Start());
  ASSERT_TRUE(run_until([&] { return at.size() >= 8; }, 4000));
  in.Stop();
  // Loose bounds: paced rather than flooding, not a speed measurement.
  EXPECT_GT(at[0], 0.08);   // a buffer is there only once it has been "recorded"
  EXPECT_GT(at[7], 0.8);    // 8 x 125 ms
  EXPECT_LT(at[7], 1.8);
}

// Returning false for a buffer takes it out of the ring, and the input goes on cycling the other
// three.
TEST_F(WavTest, InputBufferWhoseHandlerSaysFalseLeavesTheRing) {
  const std::string path = file("iq.wav");
  test::write_wav(path, kRate, 2, numbered_frames(4000));
  WavFileAudioIn in(path);
  configure_iq(in);
  // 400 bytes of stereo 16-bit are 100 frames, 12.5 ms at 8000 Hz.
  in.BufferSize = 400;  // 12.5 ms buffers keep the test short
  std::vector<std::uint8_t*> addresses;
  in.OnBufferFilled = [&](std::uint8_t* buffer, std::int32_t&) {
    addresses.push_back(buffer);
    return addresses.size() != 2;  // the second buffer goes
  };
  ASSERT_TRUE(in.Start());
  ASSERT_TRUE(run_until([&] { return addresses.size() >= 8; }, 3000));
  in.Stop();
  // Ring 0 1 2 3 without 1: 0 1 2 3 0 2 3 0 ...
  const std::vector<std::uint8_t*> expected = {addresses[0], addresses[1], addresses[2], addresses[3],
                                               addresses[0], addresses[2], addresses[3], addresses[0]};
  EXPECT_EQ(std::vector<std::uint8_t*>(addresses.begin(), addresses.begin() + 8), expected);
}

TEST_F(WavTest, InputStopsWhenNoBufferIsLeft) {
  const std::string path = file("iq.wav");
  test::write_wav(path, kRate, 2, numbered_frames(4000));
  WavFileAudioIn in(path);
  configure_iq(in);
  in.BufferSize = 400;
  int events = 0;
  // Every buffer refused: each of the four leaves the ring after one event, and with none left the
  // input stops; the extra 200 ms shows no fifth event follows.
  in.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) { ++events; return false; };
  ASSERT_TRUE(in.Start());
  ASSERT_TRUE(run_until([&] { return !in.Running(); }, 2000));
  run_for(200);
  EXPECT_EQ(events, 4);
}

TEST_F(WavTest, InputStoppedFromItsOwnHandlerRaisesNothingMore) {
  const std::string path = file("iq.wav");
  test::write_wav(path, kRate, 2, numbered_frames(4000));
  WavFileAudioIn in(path);
  configure_iq(in);
  in.BufferSize = 400;
  int events = 0;
  in.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) {
    // Stop called from inside the handler must stop the events at once, even though the call
    // returns true.
    if (++events == 2) in.Stop();
    return true;
  };
  ASSERT_TRUE(in.Start());
  run_for(300);
  EXPECT_EQ(events, 2);
  EXPECT_FALSE(in.Running());
}

// ---- WAV output --------------------------------------------------------------

// A handler that writes a running count, so the file shows exactly which
// buffers were played and in what order; `sizes` cuts some buffers short.
struct CountingFill {
  std::vector<std::int16_t> written;   // everything handed over, in order
  std::vector<std::uint8_t*> addresses;
  // When set, the handler replaces the byte size it was offered, cutting that buffer short.
  std::function<std::int32_t(int call)> size_of;  // unset: leave Size as it came
  std::function<bool(int call)> result_of = [](int) { return true; };
  bool start_returned = false;
  // Counts handler calls made before the test marks Start as returned, i.e. fills done within
  // Start.
  int calls_inside_start = 0;

  bool operator()(std::uint8_t* buffer, std::int32_t& size) {
    const int call = static_cast<int>(addresses.size());
    addresses.push_back(buffer);
    if (!start_returned) ++calls_inside_start;
    if (size_of) size = size_of(call);
    for (int k = 0; k < size / 2; ++k) {
      // Each sample is its position in the stream modulo 30011, which keeps it a positive 16-bit
      // value and shows in the file which samples were played and in what order.
      const auto v = static_cast<std::int16_t>(written.size() % 30011);
      qToLittleEndian<qint16>(v, buffer + 2 * k);
      written.push_back(v);
    }
    return result_of(call);
  }
};

TEST_F(WavTest, OutputFillsEveryBufferInsideStartBeforeAnyIsPlayed) {
  WavFileAudioOut out(file("played.wav"));
  configure_audio(out);
  CountingFill fill;
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  ASSERT_TRUE(out.Start());
  fill.start_returned = true;
  // Start fills all four buffers before returning, and nothing has reached the file yet.
  EXPECT_EQ(fill.calls_inside_start, 4);
  EXPECT_EQ(out.frames_written(), 0);
  for (int k = 0; k < 4; ++k)
    for (int j = k + 1; j < 4; ++j) EXPECT_NE(fill.addresses[k], fill.addresses[j]);
  // The buffer that played first is the first refilled.
  ASSERT_TRUE(run_until([&] { return fill.addresses.size() >= 6; }, 2000));
  EXPECT_EQ(fill.addresses[4], fill.addresses[0]);
  EXPECT_EQ(fill.addresses[5], fill.addresses[1]);
}

TEST_F(WavTest, OutputFileHoldsWhatTheHandlersLeftInOrderAndAtTheirSize) {
  const std::string path = file("played.wav");
  WavFileAudioOut out(path);
  configure_audio(out);
  // 400 bytes of mono are 200 frames, 25 ms.
  out.BufferSize = 400;  // 25 ms buffers
  CountingFill fill;
  // Every third buffer (calls 2, 5, 8…) is cut to 150 bytes, 75 samples, so the file must show the
  // shortened sizes rather than the buffer size.
  fill.size_of = [](int call) { return call % 3 == 2 ? 150 : 400; };
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  ASSERT_TRUE(out.Start());
  ASSERT_TRUE(run_until([&] { return out.frames_written() >= 1500; }, 3000));
  out.Stop();

  const test::WavContent wav = test::read_wav(path);
  EXPECT_EQ(wav.rate, kRate);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_GE(wav.samples.size(), 1500u);
  // Played buffers only: the queued tail is not in the file.
  ASSERT_LT(wav.samples.size(), fill.written.size());
  EXPECT_TRUE(std::equal(wav.samples.begin(), wav.samples.end(), fill.written.begin()));
}

TEST_F(WavTest, OutputDoesNotStartWhenTheFirstFillSaysFalse) {
  WavFileAudioOut out(file("played.wav"));
  configure_audio(out);
  CountingFill fill;
  fill.result_of = [](int) { return false; };
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  EXPECT_FALSE(out.Start());
  // A refused first fill ends Start after one call: no further buffer is filled and the output
  // does not run.
  EXPECT_EQ(fill.addresses.size(), 1u);
  EXPECT_FALSE(out.Running());
}

TEST_F(WavTest, OutputPlaysOutWhatIsQueuedThenStopsWhenNoBufferIsLeft) {
  const std::string path = file("played.wav");
  WavFileAudioOut out(path);
  configure_audio(out);
  out.BufferSize = 400;
  CountingFill fill;
  // Calls 0 to 3 are Start's fills; the refills, calls 4 to 7, are refused, so each buffer plays
  // once and then leaves the ring.
  fill.result_of = [](int call) { return call < 4; };  // Start's four, then no more
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  ASSERT_TRUE(out.Start());
  ASSERT_TRUE(run_until([&] { return !out.Running(); }, 2000));
  run_for(100);
  EXPECT_EQ(fill.addresses.size(), 8u);  // each of the four refilled once, and refused
  // Four played buffers of 400 bytes, 200 mono samples each.
  EXPECT_EQ(test::read_wav(path).samples.size(), 4u * 200);
}

TEST_F(WavTest, OutputRefusesAFileItCannotCreateWithOneLine) {
  const std::string path = file("no/such/folder/played.wav");
  WavFileAudioOut out(path);
  configure_audio(out);
  int calls = 0;
  out.OnFillBuffer = [&](std::uint8_t*, std::int32_t&) { ++calls; return true; };
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(out.Start());
  const std::string err = ::testing::internal::GetCapturedStderr();
  // rfind from position 0 tests that the error text begins with this prefix; exactly one newline
  // means a single line.
  EXPECT_EQ(err.rfind("zerbin: WAV file \"" + path + "\" cannot be written: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(calls, 0);
}

TEST_F(WavTest, OutputIsPacedOneBufferPerBufferTime) {
  WavFileAudioOut out(file("played.wav"));
  configure_audio(out);
  std::vector<double> at;
  Clock::time_point start;
  out.OnFillBuffer = [&](std::uint8_t*, std::int32_t&) {
    at.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return true;
  };
  start = Clock::now();
  ASSERT_TRUE(out.Start());
  ASSERT_TRUE(run_until([&] { return at.size() >= 4 + 8; }, 4000));
  out.Stop();
  // The refills come as buffers finish playing: the 8th after about 1 s.
  EXPECT_GT(at[4], 0.08);
  // at[11] is the eighth refill, about 8 × 125 ms after Start.
  EXPECT_GT(at[11], 0.8);
  EXPECT_LT(at[11], 1.8);
}

// ---- recording what is played ------------------------------------------------

TEST_F(WavTest, RecordPlayedKeepsWhatTheHandlerQueuedAndNothingItRefused) {
  const std::string played = file("played.wav");
  const std::string copy = file("copy.wav");
  WavRecorder recorder;
  ASSERT_EQ(recorder.open(copy, kRate, 1), "");
  WavFileAudioOut out(played);
  configure_audio(out);
  out.BufferSize = 400;
  CountingFill fill;
  fill.size_of = [](int call) { return call == 1 ? 100 : 400; };
  fill.result_of = [](int call) { return call != 2; };
  out.OnFillBuffer = [&](std::uint8_t* b, std::int32_t& s) { return fill(b, s); };
  // The recorder is attached before Start so it sees Start's own fills; with Stop right after
  // Start, those four fills are all it can record.
  record_played(out, recorder);
  ASSERT_TRUE(out.Start());
  out.Stop();
  recorder.close();
  // Buffers 0, 1 (cut to 50 samples) and 3; buffer 2 was refused.
  std::vector<std::int16_t> expected(fill.written.begin(), fill.written.begin() + 250);
  expected.insert(expected.end(), fill.written.begin() + 450, fill.written.begin() + 650);
  const test::WavContent wav = test::read_wav(copy);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rate, kRate);
  EXPECT_EQ(wav.samples, expected);
}

TEST_F(WavTest, RecorderRefusesAPathItCannotCreate) {
  WavRecorder recorder;
  const std::string path = file("missing/dir/x.wav");
  const std::string message = recorder.open(path, kRate, 1);
  EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
  // After the failed open the recorder reports itself not open.
  EXPECT_FALSE(recorder.is_open());
}

// ---- one event at a time -------------------------------------------------------

// A handler that runs a nested event loop (as a message box does) must not
// see another audio event inside it, from its own component or another;
// what fell due meanwhile comes afterwards.
TEST_F(WavTest, NoAudioEventRunsInsideAHandlersNestedEventLoop) {
  const std::string path = file("iq.wav");
  test::write_wav(path, kRate, 2, numbered_frames(4000));
  WavFileAudioIn in(path);
  configure_iq(in);
  in.BufferSize = 400;  // 12.5 ms
  WavFileAudioOut out(file("played.wav"));
  configure_audio(out);
  // 200 bytes of mono are 100 frames, 12.5 ms, the same buffer-time as the input's 400 bytes of
  // stereo.
  out.BufferSize = 200;  // 12.5 ms

  int depth = 0, deepest = 0, inputs = 0, outputs = 0;
  bool out_started = false;
  auto enter = [&] { deepest = std::max(deepest, ++depth); };
  in.OnBufferFilled = [&](std::uint8_t*, std::int32_t&) {
    enter();
    // The second input event runs a nested event loop for 300 ms; an audio event dispatched inside
    // it would push the depth to 2.
    if (++inputs == 2) run_for(300);  // about 24 buffer-times of both streams
    --depth;
    return true;
  };
  out.OnFillBuffer = [&](std::uint8_t*, std::int32_t&) {
    // Start's fills run inside the test's own call, not as events, so they are kept out of the
    // deepest count.
    if (out_started) enter(); else ++depth;  // Start's own fills are not events
    ++outputs;
    --depth;
    return true;
  };
  ASSERT_TRUE(in.Start());
  ASSERT_TRUE(out.Start());
  out_started = true;
  // Waiting for further events of both streams shows that what fell due during the nested loop
  // still arrives afterwards.
  ASSERT_TRUE(run_until([&] { return inputs >= 8 && outputs >= 12; }, 3000));
  EXPECT_EQ(deepest, 1);
}

}  // namespace
}  // namespace zerbin
