// zerbin-skim as the user runs it: the summary lines, the LO from the
// command line, the SigMF metadata or zerbin.ini, --follow, --spots, and
// clear errors on bad input.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/receiver/child_process.h"
#include "tests/skim/cw_corpus.h"
#include "tests/support/work_folder.h"

namespace zerbin::corpus {
namespace {

// Reads the whole file as one string; the tests use it on out_, the program's standard output.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// Summary lines split into five fields here, --follow word lines into two.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream s(line);
  for (std::string field; std::getline(s, field, '\t');) fields.push_back(field);
  return fields;
}

// Three senders: below the LO, just above it, far above it.
Band three_senders() {
  Band band;
  band.seconds = 16.0;
  const char* texts[] = {"CQ CQ DE DL1ABC DL1ABC K", "TU 5NN 14 <KN>", "R R FB OM = 73 <SK>"};
  // With a 14000 kHz LO, -12345 Hz lands at 13987.655 kHz, the value the SigMF test looks for.
  const double offsets[] = {-12345.0, 678.0, 20001.0};
  for (int i = 0; i < 3; ++i) {
    CwSignal s;
    s.text = texts[i];
    // Gives 22, 26 and 30 WPM, so each line's speed can be told apart.
    s.wpm = 22.0 + 4.0 * i;
    s.offset_hz = offsets[i];
    s.snr_db = 15.0;
    s.seed = 60 + i;
    band.senders.push_back(s);
  }
  return band;
}

class SkimCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.valid());
    wav_ = folder_.file("band.wav").toStdString();
    out_ = folder_.file("out.txt").toStdString();
    band_ = three_senders();
    // An empty string means the recording was written; otherwise the error text shows in the
    // failure.
    ASSERT_EQ(write_iq_wav(wav_, band_.rate, make_band(band_)), "");
  }
  test::ProcessResult skim(const std::vector<std::string>& args) {
    // Output lands in out_, which every test reads back.
    return test::run(ZERBIN_SKIM, args, {"/dev/null", out_});
  }

  test::WorkFolder folder_;  // holds zerbin.ini with LO_QRG=7074
  std::string wav_;
  std::string out_;
  Band band_;
};

// Offsets rise with the sender index, so line i belongs to sender i.
TEST_F(SkimCli, OneLinePerSignalByFrequency) {
  const test::ProcessResult result = skim({"--lo", "7000", wav_});
  ASSERT_TRUE(result.exited && result.exit_code == 0) << result.err;
  const std::vector<std::string> lines = lines_of(read_text(out_));
  ASSERT_EQ(lines.size(), 3u) << read_text(out_);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<std::string> f = fields_of(lines[i]);
    ASSERT_EQ(f.size(), 5u) << lines[i];
    const CwSignal& sent = band_.senders[i];
    const long offset = std::stol(f[0]);
    EXPECT_NEAR(offset, sent.offset_hz, 20.0);
    char khz[32];
    // The kHz field is LO plus offset to three decimals: 678 Hz over 7000 kHz prints 7000.678.
    std::snprintf(khz, sizeof khz, "%.3f", 7000.0 + offset / 1000.0);
    EXPECT_EQ(f[1], khz);
    EXPECT_NEAR(std::stol(f[2]), sent.wpm, 3.0);
    EXPECT_NEAR(std::stol(f[3]), sent.snr_db, 3.0);
    EXPECT_EQ(f[4], sent.text);
  }
}

TEST_F(SkimCli, TheLoComesFromZerbinIniOrTheSigmfMetadata) {
  test::ProcessResult result = skim({wav_});
  ASSERT_TRUE(result.exited && result.exit_code == 0) << result.err;
  std::vector<std::string> lines = lines_of(read_text(out_));
  ASSERT_EQ(lines.size(), 3u);
  // Without --lo the LO comes from zerbin.ini's LO_QRG.
  EXPECT_EQ(fields_of(lines[1])[1].substr(0, 6), "7074.6");  // 7074 kHz + 678 Hz

  // A SigMF recording names its own LO (and start time).
  std::ofstream(folder_.file("band.sigmf-meta").toStdString())
      << R"({"global":{"core:datatype":"ci16_le","core:sample_rate":48000,"core:version":"1.0.0",)"
      << R"("core:dataset":"band.wav","core:header_bytes":44},)"
      << R"("captures":[{"core:sample_start":0,"core:frequency":14000000,"core:datetime":"2026-12-17T12:34:00Z"}],"annotations":[]})";
  // The metadata names band.wav with a 44-byte header as 16-bit I/Q at 48000 Hz, with the LO at 14
  // MHz.
  result = skim({"--spots", folder_.file("band.sigmf-meta").toStdString()});
  ASSERT_TRUE(result.exited && result.exit_code == 0) << result.err;
  const std::string out = read_text(out_);
  EXPECT_NE(out.find("\t13987.655\t"), std::string::npos) << out;  // 14000 kHz - 12345 Hz
  EXPECT_NE(out.find("DL1ABC"), std::string::npos);
  // The spot carries the default spotter name and a time near the capture start of 12:34. Its
  // frequency shows one decimal, so .655 kHz appears as .6 or .7.
  EXPECT_TRUE(std::regex_search(out, std::regex("DX de ZERBIN-#: +13987\\.[67] +DL1ABC +CW \\d+ dB \\d+ WPM CQ +123[45]Z")))
      << out;
}

TEST_F(SkimCli, FollowPrintsEachWordAsItComes) {
  const test::ProcessResult result = skim({"--lo", "7000", "--follow", wav_});
  ASSERT_TRUE(result.exited && result.exit_code == 0) << result.err;
  std::map<long, std::string> texts;
  for (const std::string& line : lines_of(read_text(out_))) {
    const std::vector<std::string> f = fields_of(line);
    if (f.size() != 2) continue;  // the summary's lines have five fields
    const long offset = std::stol(f[0]);
    // Words of one signal come with its offset of the moment.
    long key = offset;
    for (const auto& [k, text] : texts) {
      if (std::abs(k - offset) < 30) key = k;
    }
    texts[key] += (texts[key].empty() ? "" : " ") + f[1];
  }
  ASSERT_EQ(texts.size(), 3u);
  auto it = texts.begin();
  // The map is ordered by offset, matching the senders' order.
  for (const CwSignal& sent : band_.senders) EXPECT_EQ((it++)->second, sent.text);
}

TEST_F(SkimCli, SpotsOnlyCallsThatCallOrSign) {
  // Only the first sender calls CQ with a call sign; the other two texts carry none, so exactly
  // one spot is expected. -12345 Hz from 7000 kHz is 6987.655 kHz.
  const test::ProcessResult result = skim({"--lo", "7000", "--spots", "--spotter", "OK1ZB-#", wav_});
  ASSERT_TRUE(result.exited && result.exit_code == 0) << result.err;
  int spots = 0;
  for (const std::string& line : lines_of(read_text(out_))) {
    if (line.rfind("DX de ", 0) != 0) continue;
    ++spots;
    EXPECT_TRUE(std::regex_match(line, std::regex("DX de OK1ZB-#: +6987\\.[67]  DL1ABC +CW \\d+ dB \\d+ WPM CQ +\\d{4}Z")))
        << line;
  }
  EXPECT_EQ(spots, 1);
}

struct BadInput {
  const char* name;
  // Arguments containing ".wav" are resolved inside the work folder.
  std::vector<std::string> args;  // "IN" stands for the recording
  int exit_code;
  const char* message;
};

// Reuses the fixture, so each case also has band.wav and out_ ready.
class SkimCliErrors : public SkimCli, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SkimCliErrors, SayWhatIsWrong) {
  // A mono file, a file at 44100 Hz, and no zerbin.ini, made on demand.
  SF_INFO info{};
  info.channels = 1;
  info.samplerate = 48000;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* mono = sf_open(folder_.file("mono.wav").toStdString().c_str(), SFM_WRITE, &info);
  short zeros[100] = {};
  sf_write_short(mono, zeros, 100);
  sf_close(mono);
  // Stereo, but at 44100 Hz, for the rate case.
  ASSERT_EQ(write_iq_wav(folder_.file("cd.wav").toStdString(), 44100, std::vector<std::complex<float>>(100)), "");
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) {
    args.push_back(a == "IN" ? wav_ : a.find(".wav") != std::string::npos ? folder_.file(QString::fromStdString(a)).toStdString() : a);
  }
  // Without zerbin.ini and without --lo, the LO has no source.
  if (std::string(GetParam().name) == "no_ini") QFile::remove(folder_.file("zerbin.ini"));
  const test::ProcessResult result = skim(args);
  ASSERT_TRUE(result.exited);
  // In the table, exit code 1 marks unusable input or configuration, and 2 marks a bad
  // command-line value.
  EXPECT_EQ(result.exit_code, GetParam().exit_code) << result.err;
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_EQ(read_text(out_), "");  // nothing half-done on standard output
}

// Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Table, SkimCliErrors,
    ::testing::Values(
        BadInput{"missing", {"--lo", "7000", "missing.wav"}, 1, "Cannot read"},
        BadInput{"mono", {"--lo", "7000", "mono.wav"}, 1, "has 1 channel(s); an I/Q recording needs 2"},
        BadInput{"rate", {"--lo", "7000", "cd.wav"}, 1, "recorded at 44100 Hz"},
        BadInput{"bad_lo", {"--lo", "7,000", "IN"}, 2, "--lo: '7,000' is no frequency in kHz"},
        BadInput{"no_ini", {"IN"}, 1, "zerbin.ini"},
        BadInput{"bad_spotter", {"--spotter", "A B", "IN"}, 2, "--spotter"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin::corpus
