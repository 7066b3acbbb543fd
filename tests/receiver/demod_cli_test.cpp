// zerbin-demod as the user runs it: a process started on files in a fresh
// folder, with input made by zerbin-iqgen or written here.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "receiver/headless_window.h"
#include "receiver/null_audio.h"
#include "receiver/receiver.h"
#include "receiver_rig.h"

namespace zerbin::test {
namespace {

struct ProcessResult {
  bool exited = false;
  int exit_code = -1;
  std::string err;
};

// Runs the program with the arguments; standard output is discarded,
// standard error captured.
ProcessResult run(const std::string& program, const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    close(pipe_fds[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  ProcessResult result;
  char chunk[512];
  ssize_t got;
  while ((got = read(pipe_fds[0], chunk, sizeof chunk)) > 0) result.err.append(chunk, got);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
  return result;
}

ProcessResult demod(const std::vector<std::string>& args) { return run(ZERBIN_DEMOD, args); }

void iqgen(const std::vector<std::string>& args) {
  const ProcessResult r = run(ZERBIN_IQGEN, args);
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
}

struct Wav {
  SF_INFO info{};
  std::vector<short> samples;
};

Wav read_wav(const std::string& path) {
  Wav wav;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &wav.info);
  if (f == nullptr) return wav;
  wav.samples.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
  sf_readf_short(f, wav.samples.data(), wav.info.frames);
  sf_close(f);
  return wav;
}

void write_wav(const std::string& path, int rate, int channels, int subtype,
               const std::vector<short>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | subtype;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}

// RMS of the samples from `skip` on (after the filters have settled).
double rms(const std::vector<short>& s, std::size_t skip) {
  double sum = 0.0;
  for (std::size_t n = skip; n < s.size(); ++n) sum += static_cast<double>(s[n]) * s[n];
  return std::sqrt(sum / static_cast<double>(s.size() - skip));
}

// The frequency, in 1 Hz steps between 100 and 3900 Hz, where the 8000 Hz
// signal has most power.
double peak_frequency(const std::vector<short>& s, std::size_t skip) {
  double best_power = -1.0, best_hz = 0.0;
  for (double hz = 100.0; hz < 3900.0; hz += 1.0) {
    double re = 0.0, im = 0.0;
    for (std::size_t n = skip; n < s.size(); ++n) {
      const double angle = 6.283185307179586 * hz * static_cast<double>(n) / 8000.0;
      re += s[n] * std::cos(angle);
      im -= s[n] * std::sin(angle);
    }
    if (re * re + im * im > best_power) {
      best_power = re * re + im * im;
      best_hz = hz;
    }
  }
  return best_hz;
}

class DemodCliTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    write_file("zerbin.ini", ini_text(default_settings()));  // 32000 Hz, SSB 300..2700
  }
  static constexpr std::size_t kSettle = 400;  // 50 ms at 8000 Hz
};

// ---------------------------------------------------------------------------
// Demodulation

TEST_F(DemodCliTest, ToneAboveTheTuningFrequencyIsHeardInUsbAndRejectedInLsb) {
  iqgen({"--rate", "32000", "--seconds", "1", "--tone", "6000:0.3", "in.wav"});
  const ProcessResult usb = demod({"--mode", "usb", "--tune", "5000", "in.wav", "usb.wav"});
  ASSERT_TRUE(usb.exited && usb.exit_code == 0) << usb.err;
  const ProcessResult lsb = demod({"--mode", "lsb", "--tune", "5000", "in.wav", "lsb.wav"});
  ASSERT_TRUE(lsb.exited && lsb.exit_code == 0) << lsb.err;

  const Wav u = read_wav("usb.wav");
  const Wav l = read_wav("lsb.wav");
  EXPECT_NEAR(peak_frequency(u.samples, kSettle), 1000.0, 3.0);
  const double usb_rms = rms(u.samples, kSettle);
  const double lsb_rms = rms(l.samples, kSettle);
  EXPECT_GT(usb_rms, 1000.0);
  const double rejection_db = 20.0 * std::log10(usb_rms / std::max(lsb_rms, 1e-9));
  RecordProperty("lsb_rejection_db", std::to_string(rejection_db));
  // Measured: 62.9 dB for this tone (1000 Hz audio, 32000 Hz input).
  EXPECT_GT(rejection_db, 60.0) << "USB " << usb_rms << " LSB " << lsb_rms;
}

TEST_F(DemodCliTest, ToneBelowTheTuningFrequencyIsHeardInLsb) {
  iqgen({"--rate", "32000", "--seconds", "1", "--tone", "-2200:0.3", "in.wav"});
  const ProcessResult r = demod({"--tune", "-1000", "in.wav", "out.wav"});
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
  const Wav out = read_wav("out.wav");
  EXPECT_NEAR(peak_frequency(out.samples, kSettle), 1200.0, 3.0);
  EXPECT_GT(rms(out.samples, kSettle), 1000.0);
}

// The program must store exactly what the receiver stores when the same
// buffers come from a sound card.
struct SamePathCase {
  const char* name;
  std::vector<std::string> options;
  char mode;  // 'U', 'L', 'C'
  int tunebar_position;
};

void PrintTo(const SamePathCase& c, std::ostream* os) { *os << c.name; }

class DemodSamePathTest : public DemodCliTest,
                          public ::testing::WithParamInterface<SamePathCase> {};

TEST_P(DemodSamePathTest, OutputEqualsTheReceiversOwnOutput) {
  const SamePathCase& c = GetParam();
  // 2.3 s: 18 full buffers of 4000 frames and a last one of 1600.
  iqgen({"--rate", "32000", "--seconds", "2.3", "--tone", "1700:0.2", "--tone", "-3100:0.2",
         "--noise", "0.01", "in.wav"});
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"in.wav", "out.wav"});
  const ProcessResult r = demod(args);
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
  EXPECT_EQ(r.err, "");  // no progress when standard error is not a terminal

  HeadlessWindow window;
  NullAudioIn in;
  NullAudioOut out;
  Receiver rx(window, in, out);
  ASSERT_NO_THROW(rx.initsys());
  if (c.mode == 'U') rx.select_usb();
  if (c.mode == 'L') rx.select_lsb();
  if (c.mode == 'C') rx.select_cw();
  rx.state.tune_offset = c.tunebar_position * 10;

  const Wav input = read_wav("in.wav");
  ASSERT_EQ(input.info.frames, 73600);
  std::vector<short> expected;
  for (std::size_t first = 0; first < input.samples.size(); first += 8000) {
    const std::size_t count = std::min<std::size_t>(8000, input.samples.size() - first);
    std::vector<Frame> frames;
    for (std::size_t s = first; s < first + count; s += 2) {
      frames.push_back({input.samples[s], input.samples[s + 1]});
    }
    std::vector<std::uint8_t> bytes = frame_bytes(frames);
    feed(rx, bytes);
    expected.insert(expected.end(), rx.out_samples.begin(), rx.out_samples.begin() + rx.out_count);
  }

  const Wav got = read_wav("out.wav");
  EXPECT_EQ(got.info.channels, 1);
  EXPECT_EQ(got.info.samplerate, 8000);
  EXPECT_EQ(got.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  ASSERT_EQ(got.samples.size(), 18400u);
  EXPECT_EQ(got.samples, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DemodSamePathTest,
    ::testing::Values(SamePathCase{"AsStarted", {}, 'L', 0},
                      SamePathCase{"UsbTuned", {"--mode", "usb", "--tune", "1200"}, 'U', 120},
                      SamePathCase{"CwTunedDown", {"--tune", "-3800", "--mode", "cw"}, 'C', -380}));

// ---------------------------------------------------------------------------
// Inputs that are not usable

struct BadInputCase {
  const char* name;
  std::function<void()> make;  // writes bad.wav (or nothing)
  const char* also_mentions;
};

std::vector<BadInputCase> bad_input_cases() {
  const std::vector<short> stereo(2000, 100);
  return {
      {"Missing", [] {}, ""},
      {"Empty", [] { write_file("bad.wav", ""); }, ""},
      {"NotSound", [] { write_file("bad.wav", "samplefrequenz=32000\r\n"); }, ""},
      {"Mono", [=] { write_wav("bad.wav", 32000, 1, SF_FORMAT_PCM_16, stereo); }, "channel"},
      {"EightBit", [=] { write_wav("bad.wav", 32000, 2, SF_FORMAT_PCM_U8, stereo); }, "16-bit"},
      {"Float", [=] { write_wav("bad.wav", 32000, 2, SF_FORMAT_FLOAT, stereo); }, "16-bit"},
      {"OtherRate", [=] { write_wav("bad.wav", 44100, 2, SF_FORMAT_PCM_16, stereo); }, "44100"},
      {"CutInTheHeader",
       [=] {
         write_wav("good.wav", 32000, 2, SF_FORMAT_PCM_16, stereo);
         write_file("bad.wav", read_file("good.wav").substr(0, 30));
       },
       ""},
  };
}

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class DemodBadInputTest : public DemodCliTest,
                          public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(DemodBadInputTest, FailsWithAMessageNamingTheFile) {
  GetParam().make();
  const ProcessResult r = demod({"bad.wav", "out.wav"});
  ASSERT_TRUE(r.exited) << "the program crashed";
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("'bad.wav'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(GetParam().also_mentions), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("usage"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DemodBadInputTest, ::testing::ValuesIn(bad_input_cases()));

TEST_F(DemodCliTest, UnwritableOutputIsNamed) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  const ProcessResult r = demod({"in.wav", "no/such/folder/out.wav"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("'no/such/folder/out.wav'"), std::string::npos) << r.err;
}

// A disk so full that not even the header fits (a file size limit stands
// in for it) leaves no empty output behind.
TEST_F(DemodCliTest, OutputWhoseHeaderCannotBeWrittenIsRemoved) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  std::signal(SIGXFSZ, SIG_IGN);  // kept by the program started below
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit tight = previous;
  tight.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &tight);
  const ProcessResult r = demod({"in.wav", "out.wav"});
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("'out.wav'"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

TEST_F(DemodCliTest, RefusesToWriteOverItsInput) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  const std::string before = read_file("in.wav");
  const ProcessResult r = demod({"in.wav", "./in.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("'in.wav'"), std::string::npos) << r.err;
  EXPECT_EQ(read_file("in.wav"), before);
}

// ---------------------------------------------------------------------------
// Start-up and usage

TEST_F(DemodCliTest, StartupErrorsAreTheReceiversMessages) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  write_file("zerbin.ini", ini_text(with(default_settings(), "gain", "x")));
  ProcessResult r = demod({"in.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zerbin-demod: 'x' ist kein gültiger Gleitkommawert.\n");

  // A runaway value makes a line of its first 64 characters.
  write_file("zerbin.ini",
             ini_text(with(default_settings(), "samplefrequenz", std::string(900'000, '8').c_str())));
  r = demod({"in.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zerbin-demod: '" + std::string(64, '8') +
                       "\xE2\x80\xA6' ist kein gültiger Integerwert.\n");

  std::filesystem::remove("zerbin.ini");
  r = demod({"in.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zerbin-demod: Datei zerbin.ini kann nicht geöffnet werden.\n");
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

TEST_F(DemodCliTest, RunsAtTheCorrectedRateWhenTheFileAsksForAnInvalidOne) {
  write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "44100")));
  iqgen({"--rate", "32000", "--seconds", "0.5", "in.wav"});
  const ProcessResult r = demod({"in.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_wav("out.wav").info.frames, 4000);
}

class DemodUsageTest : public DemodCliTest,
                       public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(DemodUsageTest, BadUsageShowsTheUsageAndExitsWith2) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  const ProcessResult r = demod(GetParam());
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("usage: zerbin-demod"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, DemodUsageTest,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"in.wav"},
                      std::vector<std::string>{"in.wav", "out.wav", "more.wav"},
                      std::vector<std::string>{"--mode", "am", "in.wav", "out.wav"},
                      std::vector<std::string>{"--mode"},
                      std::vector<std::string>{"--tune", "15", "in.wav", "out.wav"},
                      std::vector<std::string>{"--tune", "1e3", "in.wav", "out.wav"},
                      std::vector<std::string>{"--tune", "16010", "in.wav", "out.wav"},
                      std::vector<std::string>{"--tune", "-16010", "in.wav", "out.wav"},
                      std::vector<std::string>{"--loud", "in.wav", "out.wav"}));

TEST_F(DemodCliTest, TuningToTheEndOfTheBandIsAllowed) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  EXPECT_EQ(demod({"--tune", "-16000", "in.wav", "out.wav"}).exit_code, 0);
  EXPECT_EQ(demod({"--tune", "+16000", "in.wav", "out.wav"}).exit_code, 0);
}

// ---------------------------------------------------------------------------
// The generator itself

TEST_F(DemodCliTest, GeneratorWritesComplexTonesIOnTheLeftQOnTheRight) {
  iqgen({"--rate", "48000", "--seconds", "0.5", "--tone", "-1500:0.25", "--tone", "300:0.5",
         "t.wav"});
  const Wav w = read_wav("t.wav");
  ASSERT_EQ(w.info.channels, 2);
  ASSERT_EQ(w.info.samplerate, 48000);
  ASSERT_EQ(w.info.frames, 24000);
  for (int n = 0; n < 24000; n += 997) {
    double i = 0.0, q = 0.0;
    for (auto [hz, a] : {std::pair{-1500.0, 0.25}, std::pair{300.0, 0.5}}) {
      const double angle = 6.283185307179586 * hz * n / 48000.0;
      i += a * std::cos(angle);
      q += a * std::sin(angle);
    }
    EXPECT_NEAR(w.samples[2 * n], 32767.0 * i, 1.0) << n;
    EXPECT_NEAR(w.samples[2 * n + 1], 32767.0 * q, 1.0) << n;
  }
}

TEST_F(DemodCliTest, DemoSceneIsHeardAtStartup) {
  iqgen({"--demo", "--rate", "32000", "--seconds", "3", "demo.wav"});
  const ProcessResult r = demod({"demo.wav", "out.wav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_GT(rms(read_wav("out.wav").samples, kSettle), 300.0);
}

}  // namespace
}  // namespace zerbin::test
