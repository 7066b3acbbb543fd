// The one rule that turns every readable sample format into the 16-bit
// values of the signal path, and reading files in each format by it.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/audio/sound_file.h"

namespace zerbin {
namespace {

struct RuleCase {
  const char* name;
  double fraction;  // of full scale
  std::int16_t expected;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class Pcm16Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Pcm16Rule, ScalesRoundsHalfToEvenAndSaturates) {
  EXPECT_EQ(to_pcm16(GetParam().fraction), GetParam().expected);
}

constexpr double kLsb = 1.0 / 32768.0;

INSTANTIATE_TEST_SUITE_P(
    Table, Pcm16Rule,
    ::testing::Values(RuleCase{"Zero", 0.0, 0}, RuleCase{"OneStep", kLsb, 1},
                      RuleCase{"HalfStepGoesToEvenZero", 0.5 * kLsb, 0},
                      RuleCase{"OneAndAHalfGoesToTwo", 1.5 * kLsb, 2},
                      RuleCase{"TwoAndAHalfGoesToTwo", 2.5 * kLsb, 2},
                      RuleCase{"MinusHalfGoesToZero", -0.5 * kLsb, 0},
                      RuleCase{"MinusOneAndAHalf", -1.5 * kLsb, -2},
                      RuleCase{"JustAboveHalf", 0.5000001 * kLsb, 1},
                      RuleCase{"TopOfSixteenBit", 32767 * kLsb, 32767},
                      RuleCase{"FullScaleSaturates", 1.0, 32767},
                      RuleCase{"MinusFullScale", -1.0, -32768},
                      RuleCase{"FourTimesFullScale", 4.0, 32767},
                      RuleCase{"MinusFourTimes", -4.0, -32768},
                      RuleCase{"Infinity", std::numeric_limits<double>::infinity(), 32767},
                      RuleCase{"MinusInfinity", -std::numeric_limits<double>::infinity(), -32768},
                      RuleCase{"NotANumberIsSilence", std::numeric_limits<double>::quiet_NaN(), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Every 16-bit value once, as I; its negation as Q.
std::vector<std::int16_t> all_values() {
  std::vector<std::int16_t> s;
  for (int v = -32768; v <= 32767; ++v) {
    s.push_back(static_cast<std::int16_t>(v));
    s.push_back(static_cast<std::int16_t>(v == -32768 ? 32767 : -v));
  }
  return s;
}

// Writes the 16-bit samples in `format` so that each stays the same value
// at full scale: shifted into the top bits of an int, or as v / 32768.
void write_copy(const std::string& path, int format, const std::vector<std::int16_t>& s) {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  const int sub = format & SF_FORMAT_SUBMASK;
  if (sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE) {
    std::vector<double> d;
    for (std::int16_t v : s) d.push_back(v / 32768.0);
    sf_write_double(f, d.data(), static_cast<sf_count_t>(d.size()));
  } else {
    std::vector<int> i;
    for (std::int16_t v : s) i.push_back(static_cast<int>(v) * 65536);
    sf_write_int(f, i.data(), static_cast<sf_count_t>(i.size()));
  }
  sf_close(f);
}

std::vector<std::int16_t> read_all(const std::string& path) {
  SF_INFO info{};
  std::string problem;
  SndfilePtr f = open_sound_input(path, info, problem);
  EXPECT_TRUE(f) << problem;
  if (!f) return {};
  std::vector<std::int16_t> out(static_cast<std::size_t>(info.frames) * 2 + 2 * 777);
  // In odd pieces, so block edges inside the reader are crossed; there is
  // room for a whole piece beyond the end, as the reader requires.
  sf_count_t done = 0, got;
  while ((got = read_pcm16_frames(f.get(), info.format, 2, out.data() + 2 * done, 777)) > 0) {
    done += got;
  }
  out.resize(static_cast<std::size_t>(done) * 2);
  return out;
}

struct FormatCase {
  const char* name;
  int format;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class ReadAsPcm16 : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ReadAsPcm16, EverySixteenBitValueComesBackUnchanged) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("copy").toStdString();
  const std::vector<std::int16_t> values = all_values();
  write_copy(path, GetParam().format, values);
  EXPECT_EQ(read_all(path), values);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReadAsPcm16,
    ::testing::Values(FormatCase{"Wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                      FormatCase{"Wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                      FormatCase{"Wav32", SF_FORMAT_WAV | SF_FORMAT_PCM_32},
                      FormatCase{"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                      FormatCase{"WavDouble", SF_FORMAT_WAV | SF_FORMAT_DOUBLE},
                      FormatCase{"Rf64Float", SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
                      FormatCase{"Flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                      FormatCase{"Flac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadAsPcm16Rounding, TwentyFourBitValuesBetweenStepsRoundHalfToEven) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("w24.wav").toStdString();
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  // 24-bit values (in the top of an int): 1/256 step = 1 in 16 bits.
  const std::vector<int> v24 = {128, 384, 129, -128, -384, 640, 8388607, -8388608};
  std::vector<int> ints;
  for (int v : v24) ints.push_back(v * 256);
  sf_write_int(f, ints.data(), static_cast<sf_count_t>(ints.size()));
  sf_close(f);
  EXPECT_EQ(read_all(path), (std::vector<std::int16_t>{0, 2, 1, 0, -2, 2, 32767, -32768}));
}

}  // namespace
}  // namespace zerbin
