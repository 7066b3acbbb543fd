// I/Q recordings and their SigMF metadata: the open-ended WAV (plain RIFF
// while small, samples where the metadata says), the metadata's required
// fields as the SigMF core schema has them, reading SigMF recordings back,
// a recording killed with SIGKILL, and the replay controls of the file
// input (seek, pause, stop at the end).

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <csignal>
#include <fstream>

#include "platform/audio/sigmf_meta.h"
#include "platform/audio/wav_check.h"
#include "platform/audio/wav_file_audio_in.h"
#include "platform/audio/wav_recorder.h"
#include "tests/support/test_signals.h"

namespace zerbin {
namespace {

constexpr int kRate = 48000;
constexpr int kBufferFrames = 6000;  // what the sound card delivers at 48000 Hz

// Buffer b of a test recording: frames distinct within and across buffers.
std::vector<std::uint8_t> numbered_buffer(int b) {
  std::vector<std::uint8_t> bytes(kBufferFrames * 4);
  for (int k = 0; k < kBufferFrames * 2; ++k) {
    qToLittleEndian<qint16>(static_cast<qint16>((b * 7919 + k * 31) % 65536 - 32768),
                            bytes.data() + 2 * k);
  }
  return bytes;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

QJsonObject read_json(const std::string& path) {
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QJsonDocument::fromJson(file.readAll()).object();
}

class IqRecording : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir_.filePath(name).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(IqRecording, SmallOpenEndedRecordingIsPlainRiffWithTheSamplesWhereTheMetadataSays) {
  const std::string wav = path("rec.wav");
  WavRecorder recorder;
  ASSERT_EQ(recorder.open(wav, kRate, 2, WavRecorder::Size::kOpenEnded), "");
  for (int b = 0; b < 3; ++b) {
    const auto buffer = numbered_buffer(b);
    recorder.append(buffer.data(), static_cast<std::int32_t>(buffer.size()));
  }
  recorder.close();

  const std::string bytes = file_bytes(wav);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");  // not RF64 while under 4 GB
  const std::int64_t offset = wav_data_offset(wav);
  ASSERT_GT(offset, 0);
  std::string expected;
  for (int b = 0; b < 3; ++b) {
    const auto buffer = numbered_buffer(b);
    expected.append(buffer.begin(), buffer.end());
  }
  EXPECT_EQ(bytes.substr(offset), expected);
  EXPECT_EQ(check_iq_file(wav, kRate), "");
}

// The fields and types the SigMF core schema requires (global: datatype
// and version; captures: sample_start; annotations: an array), and the
// ones the receiver promises (rate, LO frequency, UTC start time).
TEST_F(IqRecording, MetadataHasTheCoreSchemasRequiredFields) {
  SigmfRecording meta;
  meta.sample_rate = kRate;
  meta.frequency_hz = 7074000.0;
  meta.datetime = "2026-12-17T05:07:12.345Z";
  meta.dataset = "rec.wav";
  meta.header_bytes = 112;
  const std::string meta_path = sigmf_meta_path(path("rec.wav"));
  EXPECT_EQ(meta_path, path("rec.sigmf-meta"));
  ASSERT_EQ(write_sigmf_meta(meta_path, meta), "");

  const QJsonObject root = read_json(meta_path);
  const QJsonObject global = root.value("global").toObject();
  ASSERT_TRUE(global.value("core:datatype").isString());
  EXPECT_TRUE(QRegularExpression("^(c|r)(f32|f64|i32|i16|u32|u16|i8|u8)(_le|_be)?$")
                  .match(global.value("core:datatype").toString())
                  .hasMatch());
  EXPECT_EQ(global.value("core:datatype").toString(), "ci16_le");
  ASSERT_TRUE(global.value("core:version").isString());
  EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$")
                  .match(global.value("core:version").toString())
                  .hasMatch());
  EXPECT_EQ(global.value("core:sample_rate").toDouble(), kRate);
  EXPECT_EQ(global.value("core:dataset").toString(), "rec.wav");

  ASSERT_TRUE(root.value("captures").isArray());
  const QJsonArray captures = root.value("captures").toArray();
  ASSERT_EQ(captures.size(), 1);
  const QJsonObject capture = captures.first().toObject();
  ASSERT_TRUE(capture.value("core:sample_start").isDouble());
  EXPECT_EQ(capture.value("core:sample_start").toInteger(-1), 0);
  EXPECT_EQ(capture.value("core:frequency").toDouble(), 7074000.0);
  EXPECT_EQ(capture.value("core:header_bytes").toInteger(-1), 112);
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?Z$")
                  .match(capture.value("core:datetime").toString())
                  .hasMatch());
  EXPECT_TRUE(root.value("annotations").isArray());
}

// A SigMF recording from another program: raw ci16_le in .sigmf-data.
TEST_F(IqRecording, RawSigmfRecordingIsReadAtItsRateAndRefusedAtAnother) {
  const auto buffer = numbered_buffer(5);
  {
    std::ofstream data(path("other.sigmf-data"), std::ios::binary);
    data.write(reinterpret_cast<const char*>(buffer.data()), buffer.size());
  }
  SigmfRecording meta;
  meta.sample_rate = kRate;
  ASSERT_EQ(write_sigmf_meta(path("other.sigmf-meta"), meta), "");

  for (const char* name : {"other.sigmf-meta", "other.sigmf-data"}) {
    SF_INFO info{};
    std::string problem;
    SNDFILE* file = open_sigmf_samples(path(name), kRate, info, problem);
    ASSERT_NE(file, nullptr) << problem;
    EXPECT_EQ(info.frames, kBufferFrames);
    std::vector<short> got(kBufferFrames * 2);
    EXPECT_EQ(sf_readf_short(file, got.data(), kBufferFrames), kBufferFrames);
    sf_close(file);
    EXPECT_EQ(got[1], qFromLittleEndian<qint16>(buffer.data() + 2));
    EXPECT_EQ(got.back(), qFromLittleEndian<qint16>(buffer.data() + buffer.size() - 2));
  }
  EXPECT_EQ(check_iq_file(path("other.sigmf-meta"), kRate), "");
  const std::string wrong_rate = check_iq_file(path("other.sigmf-meta"), 32000);
  EXPECT_NE(wrong_rate.find("48000 Hz"), std::string::npos) << wrong_rate;
  EXPECT_NE(wrong_rate.find("samplefrequenz"), std::string::npos) << wrong_rate;

  meta.datatype = "cf32_le";
  ASSERT_EQ(write_sigmf_meta(path("other.sigmf-meta"), meta), "");
  EXPECT_NE(check_iq_file(path("other.sigmf-meta"), kRate).find("cf32_le"), std::string::npos);
}

// Numbers in metadata written by hand or by a hostile program: a JSON
// number is a double of any size, and only a whole number within the
// field's range becomes the recording's rate or header length.
struct MetaNumberCase {
  const char* label;
  const char* rate;          // core:sample_rate as written in the JSON
  const char* header_bytes;  // core:header_bytes as written
  bool read;                 // read, or refused with a message naming the field
};

class SigmfNumberTest : public ::testing::WithParamInterface<MetaNumberCase>, public IqRecording {};

TEST_P(SigmfNumberTest, OnlyWholeNumbersInRangeAreRead) {
  const MetaNumberCase& c = GetParam();
  {
    std::ofstream meta(path("x.sigmf-meta"), std::ios::binary);
    meta << "{\"global\": {\"core:datatype\": \"ci16_le\", \"core:sample_rate\": " << c.rate
         << ", \"core:version\": \"1.0.0\"}, \"captures\": [{\"core:sample_start\": 0, "
         << "\"core:header_bytes\": " << c.header_bytes << "}], \"annotations\": []}";
  }
  SigmfRecording recording;
  const std::string problem = read_sigmf_meta(path("x.sigmf-meta"), recording);
  if (c.read) {
    EXPECT_EQ(problem, "");
    EXPECT_EQ(recording.sample_rate, std::stod(c.rate));
    EXPECT_EQ(static_cast<double>(recording.header_bytes), std::stod(c.header_bytes));
    return;
  }
  const char* field = std::string(c.label).starts_with("rate") ? "core:sample_rate"
                                                                 : "core:header_bytes";
  EXPECT_NE(problem.find(field), std::string::npos) << problem;
  EXPECT_NE(problem.find("x.sigmf-meta"), std::string::npos) << problem;
  // The window's check says the same rather than playing the file.
  EXPECT_NE(check_iq_file(path("x.sigmf-meta"), kRate).find(field), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, SigmfNumberTest,
    ::testing::Values(MetaNumberCase{"usual", "48000", "44", true},
                      MetaNumberCase{"largest", "2147483647", "9007199254740992", true},
                      MetaNumberCase{"rate_1e10", "1e10", "0", false},
                      MetaNumberCase{"rate_2_31", "2147483648", "0", false},
                      MetaNumberCase{"rate_negative", "-48000", "0", false},
                      MetaNumberCase{"rate_fraction", "48000.5", "0", false},
                      MetaNumberCase{"rate_1e308", "1e308", "0", false},
                      MetaNumberCase{"header_1e10_is_whole", "48000", "1e10", true},
                      MetaNumberCase{"header_1e19", "48000", "1e19", false},
                      MetaNumberCase{"header_negative", "48000", "-1", false},
                      MetaNumberCase{"header_fraction", "48000", "44.5", false},
                      MetaNumberCase{"header_1e308", "48000", "1.7976931348623157e308", false}),
    [](const auto& info) { return std::string(info.param.label); });

// A recorder killed while it writes, as a crash would: the file opens and
// reads to the end of its last whole buffer, every frame as appended.
TEST_F(IqRecording, RecordingKilledMidWayReadsToItsLastWholeBuffer) {
  const std::string wav = path("killed.wav");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    WavRecorder recorder;
    if (!recorder.open(wav, kRate, 2, WavRecorder::Size::kOpenEnded).empty()) _exit(1);
    for (int b = 0;; ++b) {
      const auto buffer = numbered_buffer(b % 50);
      recorder.append(buffer.data(), static_cast<std::int32_t>(buffer.size()));
      if (b == 20) (void)!write(ready[1], "x", 1);  // well under way
    }
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.channels, 2);
  EXPECT_GE(info.frames, 21 * kBufferFrames);
  EXPECT_EQ(info.frames % kBufferFrames, 0) << info.frames;
  std::vector<short> got(kBufferFrames * 2);
  for (sf_count_t b = 0; b < info.frames / kBufferFrames; ++b) {
    ASSERT_EQ(sf_readf_short(file, got.data(), kBufferFrames), kBufferFrames);
    const auto want = numbered_buffer(static_cast<int>(b % 50));
    for (int k = 0; k < kBufferFrames * 2; k += 997) {
      ASSERT_EQ(got[k], qFromLittleEndian<qint16>(want.data() + 2 * k)) << "buffer " << b;
    }
  }
  EXPECT_EQ(sf_readf_short(file, got.data(), kBufferFrames), 0);
  sf_close(file);
}

// The file input's replay controls, driven by the event loop as the
// window drives it: a seek moves the next buffer, pause gives silence
// while the position stands, and without looping the end stops it.
TEST_F(IqRecording, FileInputSeeksPausesAndStopsAtTheEnd) {
  constexpr int kFrames = 8000 * 3;
  std::vector<std::int16_t> samples;
  for (int k = 0; k < kFrames; ++k) {
    samples.push_back(static_cast<std::int16_t>(k % 30000 + 1));  // never 0
    samples.push_back(static_cast<std::int16_t>(-(k % 30000) - 1));
  }
  test::write_wav(path("replay.wav"), 8000, 2, samples);
  WavFileAudioIn in(path("replay.wav"));
  in.FrameRate = 8000;
  in.Stereo = true;
  in.BufferSize = 4000;  // 1000 frames, 125 ms
  std::vector<std::int16_t> firsts;  // the first I sample of each buffer
  in.OnBufferFilled = [&](std::uint8_t* buffer, std::int32_t&) {
    firsts.push_back(qFromLittleEndian<qint16>(buffer));
    return true;
  };
  ASSERT_TRUE(in.Start());
  EXPECT_EQ(in.length_frames(), kFrames);

  ASSERT_TRUE(test::run_until([&] { return firsts.size() >= 2; }, 3000));
  in.seek(20000);
  const std::size_t before_seek = firsts.size();
  ASSERT_TRUE(test::run_until([&] { return firsts.size() > before_seek; }, 3000));
  EXPECT_EQ(firsts[before_seek], 20001);

  in.set_paused(true);
  const std::int64_t held = in.position_frames();
  const std::size_t before_pause = firsts.size();
  ASSERT_TRUE(test::run_until([&] { return firsts.size() >= before_pause + 2; }, 3000));
  EXPECT_EQ(firsts.back(), 0);  // silence, the pace kept
  EXPECT_EQ(in.position_frames(), held);

  in.set_loop(false);
  in.set_paused(false);
  ASSERT_TRUE(test::run_until([&] { return in.paused(); }, 5000));
  EXPECT_EQ(in.position_frames(), kFrames);
  const std::size_t at_end = firsts.size();
  ASSERT_TRUE(test::run_until([&] { return firsts.size() >= at_end + 2; }, 3000));
  EXPECT_EQ(firsts.back(), 0);
}

}  // namespace
}  // namespace zerbin
