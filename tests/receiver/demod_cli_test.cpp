// zerbin-demod as the user runs it: a process started on files in a fresh
// folder, with input made by zerbin-iqgen or written here.

#include <gtest/gtest.h>

#include <csignal>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "receiver/headless_window.h"
#include "receiver/null_audio.h"
#include "receiver/receiver.h"
#include "child_process.h"
#include "receiver_rig.h"

namespace zerbin::test {
namespace {

// Runs the demodulator at the path ZERBIN_DEMOD. With the default Stdio its standard input and
// output are both /dev/null, and only standard error comes back in the result.
ProcessResult demod(const std::vector<std::string>& args, const Stdio& stdio = {}) {
  return run(ZERBIN_DEMOD, args, stdio);
}

// Makes a test recording with the generator at ZERBIN_IQGEN and stops on any failure, printing the
// generator's standard error. Being a fatal assertion in a helper, it returns only from iqgen, but
// gtest still marks the test failed.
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
  // A file that cannot be opened leaves zero frames and no samples, so later checks fail on the
  // numbers instead of crashing.
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &wav.info);
  if (f == nullptr) return wav;
  // Frames times channels, so a stereo file of 1600 frames gives 3200 shorts; libsndfile converts
  // 24-bit or float data to shorts as it reads.
  wav.samples.resize(static_cast<std::size_t>(wav.info.frames * wav.info.channels));
  sf_readf_short(f, wav.samples.data(), wav.info.frames);
  sf_close(f);
  return wav;
}

// Writes the interleaved samples as WAV with the given encoding. sf_write_short counts samples,
// not frames, so 2000 shorts make 1000 stereo frames or 2000 mono ones.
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
  // Square root of the mean square over the samples from skip on; skip must be less than the
  // number of samples.
  double sum = 0.0;
  for (std::size_t n = skip; n < s.size(); ++n) sum += static_cast<double>(s[n]) * s[n];
  return std::sqrt(sum / static_cast<double>(s.size() - skip));
}

// The frequency, in 1 Hz steps between 100 and 3900 Hz, where the 8000 Hz
// signal has most power.
double peak_frequency(const std::vector<short>& s, std::size_t skip) {
  // Correlates the samples with a complex exponential at each whole hertz, 3800 frequencies in
  // all, and keeps the strongest. The angle assumes 8000 Hz output. On a tie the lower frequency
  // stays, because only a strictly greater power replaces the best.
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

// Each test runs in a fresh folder from TempFolderTest, with a settings file written there before
// the programs are started.
class DemodCliTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    write_file("zerbin.ini", ini_text(default_settings()));  // 32000 Hz, SSB 300..2700
  }
  // Output samples skipped before any level or frequency is measured, so the start-up transient
  // does not count.
  static constexpr std::size_t kSettle = 400;  // 50 ms at 8000 Hz
};

// ---------------------------------------------------------------------------
// Demodulation

TEST_F(DemodCliTest, ToneAboveTheTuningFrequencyIsHeardInUsbAndRejectedInLsb) {
  // The tone sits 1000 Hz above the 5000 Hz tuning: USB must give it at 1000 Hz, and LSB must
  // leave it out.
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
  // max keeps log10 finite if LSB gives pure silence. 62.9 dB means the LSB RMS is about 1/1400 of
  // the USB one, e.g. 10000 against 7.2.
  const double rejection_db = 20.0 * std::log10(usb_rms / std::max(lsb_rms, 1e-9));
  // Stored in the test report, so the rejection actually reached can be followed beyond the pass
  // mark.
  RecordProperty("lsb_rejection_db", std::to_string(rejection_db));
  // Measured: 62.9 dB for this tone (1000 Hz audio, 32000 Hz input).
  EXPECT_GT(rejection_db, 60.0) << "USB " << usb_rms << " LSB " << lsb_rms;
}

TEST_F(DemodCliTest, ToneBelowTheTuningFrequencyIsHeardInLsb) {
  // The tone is 2200 Hz below the centre and the tuning 1000 Hz below it, so it is 1200 Hz down
  // and heard in the default LSB mode without --mode.
  iqgen({"--rate", "32000", "--seconds", "1", "--tone", "-2200:0.3", "in.wav"});
  const ProcessResult r = demod({"--tune", "-1000", "in.wav", "out.wav"});
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
  const Wav out = read_wav("out.wav");
  EXPECT_NEAR(peak_frequency(out.samples, kSettle), 1200.0, 3.0);
  EXPECT_GT(rms(out.samples, kSettle), 1000.0);
}

// The extra modes: an AM carrier (three tones: the carrier at 5000 Hz and
// sidebands 1 kHz either side, 80 % modulation) gives its 1 kHz tone in
// AM and in synchronous AM on both, the upper or the lower sideband, at
// the sidebands' level.
TEST_F(DemodCliTest, ExtraModesHearAnAmCarrierTunedToIt) {
  // Carrier 0.3 and sidebands 0.12 each: 2 × 0.12 / 0.3 gives the 80 % named above.
  iqgen({"--rate", "32000", "--seconds", "1", "--tone", "5000:0.3", "--tone", "4000:0.12",
         "--tone", "6000:0.12", "in.wav"});
  // AM in capitals checks that mode names are read without regard to case.
  for (const char* mode : {"am", "sam", "samu", "saml", "AM"}) {
    const ProcessResult r = demod({"--mode", mode, "--tune", "5000", "in.wav", "out.wav"});
    ASSERT_TRUE(r.exited && r.exit_code == 0) << mode << ": " << r.err;
    const Wav out = read_wav("out.wav");
    // One second of input at 32000 Hz gives 8000 output samples in each mode.
    EXPECT_EQ(out.samples.size(), 8000u) << mode;
    // The level check below skips 800 samples, twice kSettle, before measuring, and allows 0.5 dB
    // either way around an RMS of 5560.
    EXPECT_NEAR(peak_frequency(out.samples, kSettle), 1000.0, 3.0) << mode;
    // 0.24 of full scale in the sidebands: a tone of amplitude 7864, RMS 5560.
    EXPECT_NEAR(20.0 * std::log10(rms(out.samples, 2 * kSettle) / 5560.0), 0.0, 0.5) << mode;
  }
}

// Narrow FM's squelch: noise alone is never heard (every sample 0); a
// carrier opens it. At 8000 Hz narrow FM is refused with the reason.
TEST_F(DemodCliTest, NarrowFmIsSilentOnNoiseAndOpensOnACarrier) {
  // Two seconds of noise give 16000 output samples at 8000 Hz.
  iqgen({"--rate", "32000", "--seconds", "2", "--noise", "0.05", "noise.wav"});
  ASSERT_EQ(demod({"--mode", "nfm", "noise.wav", "quiet.wav"}).exit_code, 0);
  const Wav quiet = read_wav("quiet.wav");
  EXPECT_EQ(quiet.samples.size(), 16000u);
  EXPECT_TRUE(std::all_of(quiet.samples.begin(), quiet.samples.end(), [](short v) { return v == 0; }));

  // A carrier at 3000 Hz over weak noise, tuned exactly. More than 15000 of the 16000 samples must
  // be non-zero, which leaves room for the squelch to open.
  iqgen({"--rate", "32000", "--seconds", "2", "--noise", "0.002", "--tone", "3000:0.3", "in.wav"});
  ASSERT_EQ(demod({"--mode", "nfm", "--width", "25000", "--tune", "3000", "in.wav", "out.wav"})
                .exit_code,
            0);
  const Wav open = read_wav("out.wav");
  EXPECT_GT(std::count_if(open.samples.begin(), open.samples.end(), [](short v) { return v != 0; }),
            15000);

  // The settings file now asks for 8000 Hz and the recording is made at that rate. Narrow FM must
  // then be refused with exit code 2, naming the 16000 Hz floor.
  write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "8000")));
  iqgen({"--rate", "8000", "--seconds", "0.5", "slow.wav"});
  const ProcessResult r = demod({"--mode", "nfm", "slow.wav", "slow_out.wav"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("16000 Hz or more"), std::string::npos) << r.err;
}

// The program must store exactly what the receiver stores when the same
// buffers come from a sound card, the last one partial; the receiver here
// works frame by frame, the plain form the program's block path (on the
// widest instruction set, or the one asked for) must equal to the bit.
struct SamePathCase {
  // Shown as the test's parameter name through PrintTo below.
  const char* name;
  std::vector<std::string> options;
  std::string presses;  // mode buttons after start-up: 'U', 'L', 'C'
  // Tuning bar position. Times 10 it is the tune offset in hertz, so 120 matches --tune 1200 and
  // -447 matches --tune -4470.
  int tunebar_position;
};

// gtest prints a parameter with this PrintTo, so a failure names the case instead of dumping the
// structure's bytes.
void PrintTo(const SamePathCase& c, std::ostream* os) { *os << c.name; }

// Joins the parameter interface and the fixture, so each case gets its own fresh folder and
// settings.
class DemodSamePathTest : public ::testing::WithParamInterface<SamePathCase>, public DemodCliTest {};

TEST_P(DemodSamePathTest, OutputEqualsTheReceiversOwnOutput) {
  const SamePathCase& c = GetParam();
  // 2.3 s: 18 full buffers of 4000 frames and a last one of 1600.
  iqgen({"--rate", "32000", "--seconds", "2.3", "--tone", "1700:0.2", "--tone", "-3100:0.2",
         "--noise", "0.01", "in.wav"});
  // The case's options come first, then the input and output names.
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"in.wav", "out.wav"});
  const ProcessResult r = demod(args);
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
  EXPECT_EQ(r.err, "");  // no progress when standard error is not a terminal

  // The receiver itself, with no window and no sound card, set to work frame by frame; it is the
  // reference the program's block path is held to.
  HeadlessWindow window;
  NullAudioIn in;
  NullAudioOut out;
  Receiver rx(window, in, out);
  rx.use_frame_by_frame();
  // Start-up must not throw; the mode presses and the tuning follow it.
  ASSERT_NO_THROW(rx.initsys());
  // Presses apply in order: "UC" selects USB and then CW, the receiver's form of --mode cwu.
  for (const char press : c.presses) {
    if (press == 'U') rx.select_usb();
    if (press == 'L') rx.select_lsb();
    if (press == 'C') rx.select_cw();
  }
  // Set directly, as the tuning bar would set it, rather than by a press.
  rx.state.tune_offset = c.tunebar_position * 10;

  const Wav input = read_wav("in.wav");
  // The recording's length is checked first, because the buffer split below depends on it.
  ASSERT_EQ(input.info.frames, 73600);
  std::vector<short> expected;
  // 8000 shorts hold 4000 I/Q frames, one buffer; the last pass takes whatever remains.
  for (std::size_t first = 0; first < input.samples.size(); first += 8000) {
    const std::size_t count = std::min<std::size_t>(8000, input.samples.size() - first);
    std::vector<Frame> frames;
    for (std::size_t s = first; s < first + count; s += 2) {
      frames.push_back({input.samples[s], input.samples[s + 1]});
    }
    // The receiver takes buffers as raw bytes, as a sound card delivers them. After each feed only
    // the first out_count values of out_samples belong to this buffer, and only those are kept.
    std::vector<std::uint8_t> bytes = frame_bytes(frames);
    feed(rx, bytes);
    expected.insert(expected.end(), rx.out_samples.begin(), rx.out_samples.begin() + rx.out_count);
  }

  const Wav got = read_wav("out.wav");
  EXPECT_EQ(got.info.channels, 1);
  EXPECT_EQ(got.info.samplerate, 8000);
  EXPECT_EQ(got.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // A quarter of the 73600 input frames: 18400 samples at 8000 Hz.
  ASSERT_EQ(got.samples.size(), 18400u);
  // Compared bit for bit, so any difference between the program's signal path and the
  // frame-by-frame receiver fails here.
  EXPECT_EQ(got.samples, expected);
}

// Each case states one request twice: as command-line options, and as button presses plus a bar
// position. The last three force --signal-path sse2 or frame instead of the default.
INSTANTIATE_TEST_SUITE_P(
    Modes, DemodSamePathTest,
    ::testing::Values(SamePathCase{"AsStarted", {}, "", 0},
                      SamePathCase{"UsbTuned", {"--mode", "usb", "--tune", "1200"}, "U", 120},
                      SamePathCase{"CwTunedDown", {"--tune", "-3800", "--mode", "cw"}, "C", -380},
                      SamePathCase{"CwUpper", {"--mode", "CWU", "--tune", "2000"}, "UC", 200},
                      SamePathCase{"CwLower", {"--mode", "cwl", "--tune", "-2000"}, "LC", -200},
                      SamePathCase{"UsbPortable",
                                   {"--mode", "usb", "--tune", "1230", "--signal-path", "sse2"},
                                   "U",
                                   123},
                      SamePathCase{"CwFrameByFrame",
                                   {"--mode", "cw", "--tune", "-4470", "--signal-path", "frame"},
                                   "C",
                                   -447},
                      SamePathCase{"CwUpperFrameByFrame",
                                   {"--mode", "cwu", "--signal-path", "frame"},
                                   "UC",
                                   0}));

// ---------------------------------------------------------------------------
// Inputs that are not usable

struct BadInputCase {
  const char* name;
  // Runs inside the test's fresh folder. Missing writes nothing, so bad.wav does not exist.
  std::function<void()> make;  // writes bad.wav (or nothing)
  // Text the message must also contain. An empty string is found at position 0 in any message, so
  // those cases check only the quoted file name.
  const char* also_mentions;
};

std::vector<BadInputCase> bad_input_cases() {
  constexpr const char* kFormats = "needs 16- or 24-bit PCM or 32-bit float";
  // 2000 samples of 100: 2000 frames as mono, 1000 as stereo.
  const std::vector<short> stereo(2000, 100);
  return {
      {"Missing", [] {}, ""},
      {"Empty", [] { write_file("bad.wav", ""); }, ""},
      {"NotSound", [] { write_file("bad.wav", "samplefrequenz=32000\r\n"); }, ""},
      {"Mono", [=] { write_wav("bad.wav", 32000, 1, SF_FORMAT_PCM_16, stereo); }, "channel"},
      {"EightBit", [=] { write_wav("bad.wav", 32000, 2, SF_FORMAT_PCM_U8, stereo); }, kFormats},
      {"Compressed", [=] { write_wav("bad.wav", 32000, 2, SF_FORMAT_IMA_ADPCM, stereo); },
       kFormats},
      {"OtherRate", [=] { write_wav("bad.wav", 44100, 2, SF_FORMAT_PCM_16, stereo); }, "44100"},
      {"CutInTheHeader",
       [=] {
         // A valid file is written first; only its first 30 bytes are then kept as bad.wav, so the
         // header stops part way.
         write_wav("good.wav", 32000, 2, SF_FORMAT_PCM_16, stereo);
         write_file("bad.wav", read_file("good.wav").substr(0, 30));
       },
       ""},
  };
}

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class DemodBadInputTest : public ::testing::WithParamInterface<BadInputCase>, public DemodCliTest {};

TEST_P(DemodBadInputTest, FailsWithAMessageNamingTheFile) {
  GetParam().make();
  const ProcessResult r = demod({"bad.wav", "out.wav"});
  // A signal ending the child is not a normal exit; every case here must fail through an error
  // path instead.
  ASSERT_TRUE(r.exited) << "the program crashed";
  EXPECT_EQ(r.exit_code, 1);
  // The file name must appear in single quotes.
  EXPECT_NE(r.err.find("'bad.wav'"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(GetParam().also_mentions), std::string::npos) << r.err;
  // A bad file is not a usage error, so no usage text may appear, unlike the cases below that exit
  // with 2.
  EXPECT_EQ(r.err.find("usage"), std::string::npos) << r.err;
  // No partial or empty output may be left behind.
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DemodBadInputTest, ::testing::ValuesIn(bad_input_cases()));

TEST_F(DemodCliTest, UnwritableOutputIsNamed) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  // The output path has a folder that does not exist, so the file cannot be created.
  const ProcessResult r = demod({"in.wav", "no/such/folder/out.wav"});
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("'no/such/folder/out.wav'"), std::string::npos) << r.err;
}

// A disk so full that not even the header fits (a file size limit stands
// in for it) leaves no empty output behind.
TEST_F(DemodCliTest, OutputWhoseHeaderCannotBeWrittenIsRemoved) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing the
  // writer. An ignored signal stays ignored across fork and exec, so the demodulator inherits
  // this.
  std::signal(SIGXFSZ, SIG_IGN);  // kept by the program started below
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit tight = previous;
  // Only the soft limit is lowered, to 16 bytes, so setrlimit can raise it back afterwards; the
  // child inherits the lowered limit at fork.
  tight.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &tight);
  const ProcessResult r = demod({"in.wav", "out.wav"});
  // Restored at once, so later writes by this test process are not limited.
  setrlimit(RLIMIT_FSIZE, &previous);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("'out.wav'"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

TEST_F(DemodCliTest, RefusesToWriteOverItsInput) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  const std::string before = read_file("in.wav");
  // ./in.wav names the same file with a different spelling; the program must see that the two are
  // one file.
  const ProcessResult r = demod({"in.wav", "./in.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("'in.wav'"), std::string::npos) << r.err;
  // The input must be byte for byte what it was.
  EXPECT_EQ(read_file("in.wav"), before);

  // A SigMF recording read from the same WAV, or its metadata, is the input too.
  write_file("rec.sigmf-meta",
             "{\"global\": {\"core:datatype\": \"ci16_le\", \"core:sample_rate\": 32000, "
             "\"core:version\": \"1.0.0\", \"core:dataset\": \"in.wav\"}, "
             "\"captures\": [{\"core:sample_start\": 0}], \"annotations\": []}");
  // Kept to check that neither attempt touches the metadata or the WAV it names.
  const std::string meta = read_file("rec.sigmf-meta");
  // The output is first the dataset WAV named inside the metadata, then the metadata file itself;
  // both count as the input.
  for (const char* output : {"in.wav", "rec.sigmf-meta"}) {
    const ProcessResult sigmf = demod({"rec.sigmf-meta", output});
    EXPECT_EQ(sigmf.exit_code, 1);
    EXPECT_NE(sigmf.err.find(std::string("'") + output + "' is both the input and the output"),
              std::string::npos)
        << sigmf.err;
  }
  EXPECT_EQ(read_file("in.wav"), before);
  EXPECT_EQ(read_file("rec.sigmf-meta"), meta);
}

// File names are bytes: names that are not UTF-8 reach the system as given,
// through the generator and the demodulator alike.
TEST_F(DemodCliTest, FileNamesThatAreNotUtf8AreKeptByteForByte) {
  // Names holding bytes that are not valid UTF-8, passed on as they stand.
  const std::string in = "caf\xe9.wav", out = "\xff\xfe-\xc0\xaf.wav";
  iqgen({"--rate", "32000", "--seconds", "0.2", in});
  ASSERT_TRUE(std::filesystem::exists(in));
  // An option between the file names is read as an option, not as a third file.
  const ProcessResult r = demod({in, "--mode=usb", out});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // 0.2 s at 8000 Hz: 1600 frames written under the second name.
  EXPECT_EQ(read_wav(out).info.frames, 1600);
  std::vector<std::string> names;
  // Lists every entry in the folder, to show that no other name was made, for instance one with
  // its bytes converted.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  // std::string compares bytes as unsigned values, so the name starting with 0xff sorts after
  // zerbin.ini.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{in, "zerbin.ini", out}));
}

// ---------------------------------------------------------------------------
// Start-up and usage

TEST_F(DemodCliTest, StartupErrorsAreTheReceiversMessages) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  // A gain that is not a number. Standard error must hold the receiver's own message, prefixed
  // with the program name, and nothing else.
  write_file("zerbin.ini", ini_text(with(default_settings(), "gain", "x")));
  ProcessResult r = demod({"in.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zerbin-demod: 'x' ist kein gültiger Gleitkommawert.\n");

  // A runaway value makes a line of its first 64 characters.
  write_file("zerbin.ini",
             ini_text(with(default_settings(), "samplefrequenz", std::string(900'000, '8').c_str())));
  // A 900000-character rate: the message must quote only its first 64 characters and the bytes
  // that follow them.
  r = demod({"in.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zerbin-demod: '" + std::string(64, '8') +
                       "\xE2\x80\xA6' ist kein gültiger Integerwert.\n");

  // A FIFO would wait for a writer for ever.
  std::filesystem::remove("zerbin.ini");
  // A FIFO in place of the settings file; opening it to read could block until a writer appears,
  // so the program must refuse it by its type.
  ASSERT_EQ(mkfifo("zerbin.ini", 0600), 0);
  r = demod({"in.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zerbin-demod: File zerbin.ini is a FIFO, not a regular file, and is not read.\n");

  std::filesystem::remove("zerbin.ini");
  // With no settings file at all, start-up fails and no output is created.
  r = demod({"in.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "zerbin-demod: Datei zerbin.ini kann nicht geöffnet werden.\n");
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

TEST_F(DemodCliTest, RunsAtTheCorrectedRateWhenTheFileAsksForAnInvalidOne) {
  // 44100 is not accepted, yet the run must succeed: 0.5 s of input gives 4000 output frames, as
  // at the default 32000 Hz.
  write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "44100")));
  iqgen({"--rate", "32000", "--seconds", "0.5", "in.wav"});
  const ProcessResult r = demod({"in.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_wav("out.wav").info.frames, 4000);
}

class DemodUsageTest : public ::testing::WithParamInterface<std::vector<std::string>>, public DemodCliTest {};

// Each argument list is malformed. The program must exit with 2, show its usage and create no
// out.wav.
TEST_P(DemodUsageTest, BadUsageShowsTheUsageAndExitsWith2) {
  // A real input exists, so any failure comes from the arguments and not from a missing file.
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  const ProcessResult r = demod(GetParam());
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("usage: zerbin-demod"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

// Among the lists: --width values a mode refuses, unknown modes, --tune of 15, in exponent form or
// beyond ±16000, options left without a value, unknown options, volume and blanker levels out of
// range or not numbers, a negative start, and inf or nan as times.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DemodUsageTest,
    ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"in.wav"},
                      std::vector<std::string>{"in.wav", "out.wav", "more.wav"},
                      std::vector<std::string>{"--mode", "am", "--width", "12500", "in.wav",
                                               "out.wav"},
                      std::vector<std::string>{"--mode", "nfm", "--width", "9000", "in.wav",
                                               "out.wav"},
                      std::vector<std::string>{"--width", "6000", "in.wav", "out.wav"},
                      std::vector<std::string>{"--mode", "usb", "-w", "6000", "in.wav", "out.wav"},
                      std::vector<std::string>{"--mode", "cwx", "in.wav", "out.wav"},
                      std::vector<std::string>{"--mode"},
                      std::vector<std::string>{"--tune", "15", "in.wav", "out.wav"},
                      std::vector<std::string>{"--tune", "1e3", "in.wav", "out.wav"},
                      std::vector<std::string>{"--tune", "16010", "in.wav", "out.wav"},
                      std::vector<std::string>{"--tune", "-16010", "in.wav", "out.wav"},
                      std::vector<std::string>{"--loud", "in.wav", "out.wav"},
                      std::vector<std::string>{"--loud=3", "in.wav", "out.wav"},
                      std::vector<std::string>{"--agc", "medium", "in.wav", "out.wav"},
                      std::vector<std::string>{"--agc"},
                      std::vector<std::string>{"--volume", "25", "in.wav", "out.wav"},
                      std::vector<std::string>{"--volume", "-40.5", "in.wav", "out.wav"},
                      std::vector<std::string>{"--volume=loud", "in.wav", "out.wav"},
                      std::vector<std::string>{"--signal-path", "fast", "in.wav", "out.wav"},
                      std::vector<std::string>{"-x", "in.wav", "out.wav"},
                      std::vector<std::string>{"--mode=fm", "in.wav", "out.wav"},
                      std::vector<std::string>{"--mode=", "in.wav", "out.wav"},
                      std::vector<std::string>{"-m", "USBX", "in.wav", "out.wav"},
                      std::vector<std::string>{"--tune=15", "in.wav", "out.wav"},
                      std::vector<std::string>{"-t", "ten", "in.wav", "out.wav"},
                      std::vector<std::string>{"--help=yes"},
                      std::vector<std::string>{"--tune"},
                      std::vector<std::string>{"--agc", "medium", "in.wav", "out.wav"},
                      std::vector<std::string>{"--agc"},
                      std::vector<std::string>{"--volume", "25", "in.wav", "out.wav"},
                      std::vector<std::string>{"--volume", "-40.5", "in.wav", "out.wav"},
                      std::vector<std::string>{"--volume", "loud", "in.wav", "out.wav"},
                      std::vector<std::string>{"--nb", "3", "in.wav", "out.wav"},
                      std::vector<std::string>{"--nb", "41", "in.wav", "out.wav"},
                      std::vector<std::string>{"--nb=loud", "in.wav", "out.wav"},
                      std::vector<std::string>{"--start", "-1", "in.wav", "out.wav"},
                      std::vector<std::string>{"--start", "1,5", "in.wav", "out.wav"},
                      std::vector<std::string>{"--start", "inf", "in.wav", "out.wav"},
                      std::vector<std::string>{"--start", "nan", "in.wav", "out.wav"},
                      std::vector<std::string>{"--length", "infinity", "in.wav", "out.wav"},
                      std::vector<std::string>{"--length", "two", "in.wav", "out.wav"},
                      std::vector<std::string>{"in.wav", "out.wav", "--length"}));

// ---------------------------------------------------------------------------
// The command line's forms: every way of writing the same request gives
// the same file.

class DemodOptionFormsTest : public ::testing::WithParamInterface<std::vector<std::string>>, public DemodCliTest {};

TEST_P(DemodOptionFormsTest, GivesTheSameOutputAsTheLongForm) {
  iqgen({"--rate", "32000", "--seconds", "0.6", "--tone", "1700:0.2", "--noise", "0.01",
         "in.wav"});
  // The long form with separate values is the reference every other form must match byte for byte.
  const ProcessResult reference = demod({"--mode", "usb", "--tune", "1200", "in.wav", "ref.wav"});
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  const ProcessResult r = demod(GetParam());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Whole files are compared, so the headers must agree as well as the samples.
  EXPECT_EQ(read_file("out.wav"), read_file("ref.wav"));
}

// The forms: --opt=value, short options, -m=value, mode names in any case, a + sign on the tune,
// options after the files, a repeated option where the last one wins, and -- ending the options.
INSTANTIATE_TEST_SUITE_P(
    Forms, DemodOptionFormsTest,
    ::testing::Values(
        std::vector<std::string>{"--mode=usb", "--tune=1200", "in.wav", "out.wav"},
        std::vector<std::string>{"-m", "USB", "-t", "1200", "in.wav", "out.wav"},
        std::vector<std::string>{"-m=Usb", "--tune", "+1200", "in.wav", "out.wav"},
        std::vector<std::string>{"in.wav", "out.wav", "--tune", "1200", "--mode", "uSB"},
        std::vector<std::string>{"--mode", "lsb", "--mode", "usb", "-t=1200", "in.wav", "out.wav"},
        std::vector<std::string>{"-m", "usb", "-t", "1200", "--", "in.wav", "out.wav"}));

// "-" for standard input (a file or a pipe) and standard output (a file).
struct StdioCase {
  const char* name;
  // File names on the command line, where "-" stands for the standard stream.
  std::vector<std::string> files;
  // Where the child's streams point; "|in.wav" feeds the file through a pipe.
  Stdio stdio;
};

void PrintTo(const StdioCase& c, std::ostream* os) { *os << c.name; }

class DemodStdioTest : public ::testing::WithParamInterface<StdioCase>, public DemodCliTest {};

TEST_P(DemodStdioTest, GivesTheSameOutputAsNamedFiles) {
  iqgen({"--rate", "32000", "--seconds", "0.6", "--tone", "-2200:0.2", "in.wav"});
  std::vector<std::string> args = {"--tune", "-1000"};
  // The same --tune as the reference, then the case's file names.
  args.insert(args.end(), GetParam().files.begin(), GetParam().files.end());
  ASSERT_EQ(demod({"--tune", "-1000", "in.wav", "ref.wav"}).exit_code, 0);
  const ProcessResult r = demod(args, GetParam().stdio);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Every case that writes to standard output sends it to out.wav, so out.wav always holds the
  // result to compare.
  EXPECT_EQ(read_file("out.wav"), read_file("ref.wav"));
}

// The last argument names each case after its name field, since gtest names must be plain
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Streams, DemodStdioTest,
    ::testing::Values(StdioCase{"InputFromAFile", {"-", "out.wav"}, {"in.wav", "/dev/null"}},
                      StdioCase{"InputFromAPipe", {"-", "out.wav"}, {"|in.wav", "/dev/null"}},
                      StdioCase{"OutputToAFile", {"in.wav", "-"}, {"/dev/null", "out.wav"}},
                      StdioCase{"BothAtOnce", {"-", "-"}, {"|in.wav", "out.wav"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemodCliTest, OutputToAPipeIsRefusedClearly) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  // Standard output is a pipe nobody reads; the program must exit with 1 and say that it is not a
  // file.
  const ProcessResult r = demod({"in.wav", "-"}, {"/dev/null", "|"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("standard output is not a file"), std::string::npos) << r.err;
}

TEST_F(DemodCliTest, VersionAndHelpAnswerOnStandardOutput) {
  for (const char* option : {"--version", "-V"}) {
    // Standard output goes to answer.txt so the answer can be read back.
    const ProcessResult r = demod({option}, {"/dev/null", "answer.txt"});
    EXPECT_EQ(r.exit_code, 0) << option;
    // rfind at position 0 tests that the text starts with the name and a version beginning with 0.
    EXPECT_EQ(read_file("answer.txt").rfind("zerbin-demod 0.", 0), 0u) << read_file("answer.txt");
    EXPECT_NE(read_file("answer.txt").find("GPL-3.0-or-later"), std::string::npos);
  }
  for (const char* option : {"--help", "-h"}) {
    const ProcessResult r = demod({option}, {"/dev/null", "answer.txt"});
    EXPECT_EQ(r.exit_code, 0) << option;
    const std::string help = read_file("answer.txt");
    // The short and long form of each option must appear together, exactly as written here.
    for (const char* line : {"-m, --mode MODE", "-t, --tune HZ", "-V, --version", "-h, --help"}) {
      EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
    }
    // The help must show defaults, among them lsb and 0.
    EXPECT_NE(help.find("(default: lsb"), std::string::npos) << help;
    EXPECT_NE(help.find("(default: 0)"), std::string::npos) << help;
  }
}

// ---------------------------------------------------------------------------
// Recordings of any common format: copies of one 16-bit recording in other
// formats give the same output, and a float beyond full scale saturates.

void write_copy(const std::string& path, int format, const std::vector<short>& samples,
                double gain = 1.0) {
  // Writes the stereo samples at 32000 Hz in the given container and encoding, optionally scaled,
  // so one recording can be compared across formats.
  SF_INFO info{};
  info.samplerate = 32000;
  info.channels = 2;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  // The encoding part of the format, without the container bits.
  const int sub = format & SF_FORMAT_SUBMASK;
  if (sub == SF_FORMAT_FLOAT) {
    std::vector<float> v;
    // Scaled so that 32768 is 1.0; with gain 1 every 16-bit value becomes a float that converts
    // back to the same short.
    for (short s : samples) v.push_back(static_cast<float>(gain * s / 32768.0));
    sf_write_float(f, v.data(), static_cast<sf_count_t>(v.size()));
  } else {
    std::vector<int> v;  // 16-bit values in the top bits: exact in any width
    // Times 65536 moves the value into the top 16 bits of an int, e.g. 100 becomes 6553600;
    // libsndfile keeps the top bits for 16- or 24-bit output.
    for (short s : samples) v.push_back(static_cast<int>(s) * 65536);
    sf_write_int(f, v.data(), static_cast<sf_count_t>(v.size()));
  }
  sf_close(f);
}

struct CopyCase {
  const char* name;
  int format;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class DemodFormatTest : public ::testing::WithParamInterface<CopyCase>, public DemodCliTest {};

// The same noisy two-tone recording is demodulated from its 16-bit form and from a copy, and the
// two outputs must be identical files.
TEST_P(DemodFormatTest, ACopyGivesTheOutputOfTheSixteenBitRecording) {
  iqgen({"--rate", "32000", "--seconds", "0.7", "--tone", "1700:0.3", "--tone", "-900:0.3",
         "--noise", "0.05", "in16.wav"});
  ASSERT_EQ(demod({"--mode", "usb", "in16.wav", "ref.wav"}).exit_code, 0);
  // The copy's name has no extension, so the program must take the format from the file's
  // contents.
  write_copy("copy", GetParam().format, read_wav("in16.wav").samples);
  const ProcessResult r = demod({"--mode", "usb", "copy", "out.wav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file("out.wav"), read_file("ref.wav"));
}

// Six copies: 24-bit and float WAV, 16-bit and float RF64, and 16- and 24-bit FLAC.
INSTANTIATE_TEST_SUITE_P(
    Formats, DemodFormatTest,
    ::testing::Values(CopyCase{"Wav24", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                      CopyCase{"WavFloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                      CopyCase{"Rf64Sixteen", SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
                      CopyCase{"Rf64Float", SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
                      CopyCase{"Flac16", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                      CopyCase{"Flac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemodCliTest, AFloatRecordingBeyondFullScaleSaturates) {
  // A tone at 0.6 of full scale; multiplied by 4 below, its peaks reach 2.4.
  iqgen({"--rate", "32000", "--seconds", "0.5", "--tone", "2100:0.6", "in16.wav"});
  const std::vector<short> samples = read_wav("in16.wav").samples;
  // Four times louder as floats (up to 2.4 of full scale)...
  write_copy("loud.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, samples, 4.0);
  // ...is the 16-bit recording clipped at its ends.
  std::vector<short> clipped;
  // 4 * s is computed as int, so it cannot overflow short before the clamp to the 16-bit range;
  // e.g. 19660 becomes 78640, then 32767.
  for (short s : samples) clipped.push_back(static_cast<short>(std::clamp(4 * s, -32768, 32767)));
  write_wav("clipped.wav", 32000, 2, SF_FORMAT_PCM_16, clipped);
  ASSERT_EQ(demod({"--mode", "usb", "loud.wav", "out.wav"}).exit_code, 0);
  ASSERT_EQ(demod({"--mode", "usb", "clipped.wav", "ref.wav"}).exit_code, 0);
  // Equal files mean the float input was cut at full scale exactly as the clamp does.
  EXPECT_EQ(read_file("out.wav"), read_file("ref.wav"));
  // Rules out two empty reads comparing equal.
  EXPECT_NE(read_file("out.wav"), "");
}

// ---------------------------------------------------------------------------
// Listening options

// Output level of the settled part in dBFS (a full-scale sine is 0 dBFS).
double level_dbfs(const std::vector<short>& s, std::size_t skip) {
  // RMS times √2 is a sine's peak, which is then divided by 32768 and taken in dB; e.g. an RMS of
  // 16384 gives a peak of about 23170, or −3 dBFS.
  return 20.0 * std::log10(rms(s, skip) * std::sqrt(2.0) / 32768.0);
}

TEST_F(DemodCliTest, ZeroDecibelsVolumeAndNoOptionsGiveTheSameSamples) {
  // A tone below the centre over weak noise, demodulated in the default LSB three times: with no
  // options, with 0 dB and with −6 dB.
  iqgen({"--rate", "32000", "--seconds", "1", "--tone", "-1700:0.3", "--noise", "0.01", "in.wav"});
  ASSERT_EQ(demod({"in.wav", "plain.wav"}).exit_code, 0);
  ASSERT_EQ(demod({"--volume", "0", "in.wav", "zero.wav"}).exit_code, 0);
  ASSERT_EQ(demod({"--volume", "-6", "in.wav", "quiet.wav"}).exit_code, 0);
  const Wav plain = read_wav("plain.wav");
  // 0 dB must leave every sample as it is, not just the level.
  EXPECT_EQ(read_wav("zero.wav").samples, plain.samples);
  // −6 dB must lower the settled level by 6 dB, within 0.1 dB.
  EXPECT_NEAR(level_dbfs(read_wav("quiet.wav").samples, kSettle),
              level_dbfs(plain.samples, kSettle) - 6.0, 0.1);
}

// --nb with or without its level: alone it is the default level, and a
// number after it is its level, not a file name.
TEST_F(DemodCliTest, NoiseBlankerLevelMayBeLeftOut) {
  iqgen({"--rate", "32000", "--seconds", "1", "--tone", "-1700:0.3", "--noise", "0.01", "in.wav"});
  // Several ways of asking for the default blanker are compared with 20 given explicitly and with
  // no blanker. A file name after --nb must not be taken as its level.
  ASSERT_EQ(demod({"--nb", "in.wav", "alone.wav"}).exit_code, 0);
  ASSERT_EQ(demod({"--nb", "20", "in.wav", "twenty.wav"}).exit_code, 0);
  // --nb as the last argument, with nothing after it.
  ASSERT_EQ(demod({"in.wav", "out.wav", "--nb"}).exit_code, 0);
  ASSERT_EQ(demod({"--nb=6", "in.wav", "six.wav"}).exit_code, 0);
  ASSERT_EQ(demod({"in.wav", "plain.wav"}).exit_code, 0);
  const Wav alone = read_wav("alone.wav");
  // --nb alone behaves exactly as --nb 20.
  EXPECT_EQ(alone.samples, read_wav("twenty.wav").samples);
  EXPECT_EQ(alone.samples, read_wav("out.wav").samples);
  // Blanking must not change the length.
  EXPECT_EQ(alone.info.frames, read_wav("plain.wav").info.frames);
  // Without impulses nothing is blanked: only a few ms later, same level.
  EXPECT_NEAR(level_dbfs(alone.samples, kSettle), level_dbfs(read_wav("plain.wav").samples, kSettle),
              0.1);
  // Level 6 must also leave the level within 0.1 dB.
  EXPECT_NEAR(level_dbfs(read_wav("six.wav").samples, kSettle),
              level_dbfs(read_wav("plain.wav").samples, kSettle), 0.1);
}

TEST_F(DemodCliTest, AgcBringsAWeakSignalToMinus12dBFS) {
  // About -60 dBFS after demodulation without the AGC.
  iqgen({"--rate", "32000", "--seconds", "3", "--tone", "-1700:0.001", "in.wav"});
  // Reference without AGC; its level must stay under −40 dBFS, so the AGC has far to lift it.
  ASSERT_EQ(demod({"in.wav", "plain.wav"}).exit_code, 0);
  for (const char* speed : {"slow", "fast"}) {
    ASSERT_EQ(demod({"--agc", speed, "in.wav", "agc.wav"}).exit_code, 0);
    // The first second, 8000 samples, is skipped so the gain can reach its level; both speeds must
    // end within 1.5 dB of −12 dBFS.
    const double level = level_dbfs(read_wav("agc.wav").samples, 8000);
    EXPECT_NEAR(level, -12.0, 1.5) << speed;
  }
  EXPECT_LT(level_dbfs(read_wav("plain.wav").samples, 8000), -40.0);
}

TEST_F(DemodCliTest, NotchTakesASteadyCarrierOutOfSsbButNotOfCw) {
  // LSB: a carrier 1500 Hz below the centre is heard at 1500 Hz.
  iqgen({"--rate", "32000", "--seconds", "2", "--tone", "-1500:0.2", "--noise", "0.002", "in.wav"});
  ASSERT_EQ(demod({"in.wav", "plain.wav"}).exit_code, 0);
  ASSERT_EQ(demod({"--notch", "in.wav", "notch.wav"}).exit_code, 0);
  // The last 4000 samples, half a second, once the notch has had time to settle.
  const auto tail = [](const std::vector<short>& s) {
    return std::vector<short>(s.end() - 4000, s.end());
  };
  const double plain = rms(tail(read_wav("plain.wav").samples), 0);
  const double notched = rms(tail(read_wav("notch.wav").samples), 0);
  // In SSB the notch must take at least 30 dB off the carrier.
  EXPECT_LT(20 * std::log10(notched / plain), -30.0);

  ASSERT_EQ(demod({"--mode", "cw", "in.wav", "cw.wav"}).exit_code, 0);
  ASSERT_EQ(demod({"--mode", "cw", "--notch", "in.wav", "cw_notch.wav"}).exit_code, 0);
  // In CW the notch option changes nothing, sample for sample.
  EXPECT_EQ(read_wav("cw_notch.wav").samples, read_wav("cw.wav").samples);
}

// The tone fitted to the samples (amplitude) and what is left over (RMS).
struct ToneFit {
  // Peak amplitude of the sine at the given frequency that fits the samples best.
  double amplitude;
  // RMS of what remains after that sine is taken away.
  double residual;
};
// Projects the samples onto a cosine and a sine at hz, assuming 8000 Hz. The factor 2/N gives
// exact amplitudes when the block holds whole cycles, as 16000 samples at 1000 Hz hold 2000.
ToneFit fit_tone(const std::vector<short>& s, double hz) {
  double c = 0, q = 0;
  for (std::size_t n = 0; n < s.size(); ++n) {
    c += s[n] * std::cos(6.283185307179586 * hz * n / 8000.0);
    q += s[n] * std::sin(6.283185307179586 * hz * n / 8000.0);
  }
  c *= 2.0 / s.size();
  q *= 2.0 / s.size();
  double rest = 0;
  for (std::size_t n = 0; n < s.size(); ++n) {
    const double e = s[n] - c * std::cos(6.283185307179586 * hz * n / 8000.0) -
                     q * std::sin(6.283185307179586 * hz * n / 8000.0);
    rest += e * e;
  }
  // hypot of the two parts is the amplitude whatever the phase.
  return {std::hypot(c, q), std::sqrt(rest / s.size())};
}

TEST_F(DemodCliTest, NoiseReductionLowersTheNoiseAroundATone) {
  // A weak tone at the level of the noise, four seconds long; only the last two are measured.
  iqgen({"--rate", "32000", "--seconds", "4", "--tone", "-1000:0.05", "--noise", "0.05", "in.wav"});
  ASSERT_EQ(demod({"in.wav", "plain.wav"}).exit_code, 0);
  ASSERT_EQ(demod({"--nr", "in.wav", "nr.wav"}).exit_code, 0);
  const auto last_2s = [](const std::vector<short>& s) {
    return std::vector<short>(s.end() - 16000, s.end());
  };
  const ToneFit plain = fit_tone(last_2s(read_wav("plain.wav").samples), 1000);
  const ToneFit nr = fit_tone(last_2s(read_wav("nr.wav").samples), 1000);
  // Noise reduction must lower the residual by at least 6 dB while the tone keeps its amplitude
  // within 1 dB.
  EXPECT_LT(20 * std::log10(nr.residual / plain.residual), -6.0);
  EXPECT_NEAR(20 * std::log10(nr.amplitude / plain.amplitude), 0.0, 1.0);
}

// ---------------------------------------------------------------------------
// Parts of a recording, SigMF recordings

// 14 s at 32000 Hz: a tone heard at 1000 Hz in LSB for the first 10.0 s,
// then at 1800 Hz.
void write_pitch_change_recording(const std::string& path) {
  // Two recordings are joined end to end. A failed ASSERT here returns only from this helper.
  iqgen({"--rate", "32000", "--seconds", "10", "--tone", "-1000:0.3", "old.wav"});
  iqgen({"--rate", "32000", "--seconds", "4", "--tone", "-1800:0.3", "new.wav"});
  std::vector<short> samples = read_wav("old.wav").samples;
  // 10 s at 32000 Hz is 320000 frames, and twice as many shorts.
  ASSERT_EQ(samples.size(), 320000u * 2);
  const std::vector<short> later = read_wav("new.wav").samples;
  samples.insert(samples.end(), later.begin(), later.end());
  write_wav(path, 32000, 2, SF_FORMAT_PCM_16, samples);
}

// Power of `hz` in s[first, first + count), Goertzel without a window.
double power_at(const std::vector<short>& s, std::size_t first, std::size_t count, double hz) {
  // A single-bin DFT over at most count samples, stopping at the end of the data. It is not
  // normalised, so powers compare only over the same count.
  double re = 0.0, im = 0.0;
  for (std::size_t n = first; n < first + count && n < s.size(); ++n) {
    const double angle = 6.283185307179586 * hz * static_cast<double>(n) / 8000.0;
    re += s[n] * std::cos(angle);
    im -= s[n] * std::sin(angle);
  }
  return re * re + im * im;
}

TEST_F(DemodCliTest, StartAndLengthGiveThatPartOfTheRecording) {
  write_pitch_change_recording("in.wav");
  // Starts at 10 s, where the pitch changes, and takes 2 s.
  const ProcessResult r = demod({"--start", "10", "--length", "2", "in.wav", "out.wav"});
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
  const Wav out = read_wav("out.wav");
  EXPECT_EQ(out.info.frames, 16000);  // two seconds at 8000 Hz
  EXPECT_NEAR(peak_frequency(out.samples, kSettle), 1800.0, 3.0);
  // Nothing of the old pitch: the part starts after it.
  EXPECT_LT(power_at(out.samples, kSettle, 8000, 1000.0),
            power_at(out.samples, kSettle, 8000, 1800.0) * 1e-3);
}

TEST_F(DemodCliTest, StartHalfASecondBeforeTheChangeHearsTheOldPitchThenTheNew) {
  write_pitch_change_recording("in.wav");
  // Starting 9.5 s in for 1 s gives 0.5 s of the old pitch, then 0.5 s of the new.
  const ProcessResult r = demod({"--start", "9.5", "--length", "1", "in.wav", "out.wav"});
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
  const Wav out = read_wav("out.wav");
  ASSERT_EQ(out.info.frames, 8000);
  // Blocks of 25 ms: the new pitch takes over in the block at 0.5 s.
  std::size_t change = 0;
  // Steps of 200 samples, 25 ms, from the end of settling; the first block where 1800 Hz outweighs
  // 1000 Hz marks the change.
  for (std::size_t first = kSettle; first + 200 <= out.samples.size(); first += 200) {
    if (power_at(out.samples, first, 200, 1800.0) > power_at(out.samples, first, 200, 1000.0)) {
      change = first;
      break;
    }
  }
  // The change must come at 4000 samples, 0.5 s, within one block. If no block switches, change
  // stays 0 and this check fails.
  EXPECT_NEAR(static_cast<double>(change), 4000.0, 200.0);
}

TEST_F(DemodCliTest, LengthPastTheEndAndStartPastTheEndAreCut) {
  iqgen({"--rate", "32000", "--seconds", "1", "in.wav"});
  // Only 0.5 s remain after the start, so 4000 frames come out whatever length is asked for.
  ASSERT_EQ(demod({"--start", "0.5", "--length", "9", "in.wav", "a.wav"}).exit_code, 0);
  EXPECT_EQ(read_wav("a.wav").info.frames, 4000);
  // A start after the 1 s end is not an error: exit 0 and an empty output file.
  ASSERT_EQ(demod({"--start", "3", "in.wav", "b.wav"}).exit_code, 0);
  EXPECT_EQ(read_wav("b.wav").info.frames, 0);
  // Times whose frame count overflows a 64-bit integer.
  for (const std::string& far : {std::string("1000000000000000"), "1" + std::string(300, '0')}) {
    SCOPED_TRACE(far);
    const ProcessResult start = demod({"--start", far, "in.wav", "c.wav"});
    ASSERT_EQ(start.exit_code, 0) << start.err;
    EXPECT_EQ(read_wav("c.wav").info.frames, 0);
    // A start of 0.25 s leaves 0.75 s, 6000 frames, however large the length.
    ASSERT_EQ(demod({"--start", "0.25", "--length", far, "in.wav", "d.wav"}).exit_code, 0);
    EXPECT_EQ(read_wav("d.wav").info.frames, 6000);
  }
}

// A SigMF recording written as other programs write it (raw ci16_le and
// its metadata) gives what the same samples give as a WAV file.
TEST_F(DemodCliTest, SigmfRecordingDemodulatesLikeTheWavOfTheSameSamples) {
  iqgen({"--rate", "32000", "--seconds", "1", "--tone", "-2200:0.3", "in.wav"});
  const std::vector<short> samples = read_wav("in.wav").samples;
  std::string raw;
  // Little-endian 16-bit values, low byte first, in the same I, Q order as the WAV samples: the
  // ci16_le layout.
  for (short v : samples) {
    raw.push_back(static_cast<char>(v & 0xFF));
    raw.push_back(static_cast<char>((static_cast<unsigned short>(v) >> 8) & 0xFF));
  }
  write_file("in.sigmf-data", raw);
  // The metadata names no dataset, so the data file is the one sharing its base name,
  // in.sigmf-data.
  const std::string meta =
      "{\"global\": {\"core:datatype\": \"ci16_le\", \"core:sample_rate\": 32000,"
      " \"core:version\": \"1.0.0\"}, \"captures\": [{\"core:sample_start\": 0,"
      " \"core:frequency\": 7074000}], \"annotations\": []}";
  write_file("in.sigmf-meta", meta);
  ASSERT_EQ(demod({"--tune", "-1000", "in.wav", "wav.wav"}).exit_code, 0);
  const ProcessResult r = demod({"--tune", "-1000", "in.sigmf-meta", "sigmf.wav"});
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
  // Same samples and same tuning must give identical output.
  EXPECT_EQ(read_wav("sigmf.wav").samples, read_wav("wav.wav").samples);

  // The same metadata with 48000 as the sample rate; the program must refuse it and name the rate.
  write_file("in.sigmf-meta", meta.substr(0, meta.find("32000")) + "48000" +
                                  meta.substr(meta.find("32000") + 5));
  const ProcessResult wrong = demod({"in.sigmf-meta", "x.wav"});
  EXPECT_EQ(wrong.exit_code, 1);
  EXPECT_NE(wrong.err.find("48000 Hz"), std::string::npos) << wrong.err;
}

// ±16000 Hz is half the 32000 Hz rate, the edge of the band; 16010 is refused among the usage
// cases.
TEST_F(DemodCliTest, TuningToTheEndOfTheBandIsAllowed) {
  iqgen({"--rate", "32000", "--seconds", "0.2", "in.wav"});
  EXPECT_EQ(demod({"--tune", "-16000", "in.wav", "out.wav"}).exit_code, 0);
  EXPECT_EQ(demod({"--tune", "+16000", "in.wav", "out.wav"}).exit_code, 0);
}

// ---------------------------------------------------------------------------
// The generator itself

TEST_F(DemodCliTest, GeneratorWritesComplexTonesIOnTheLeftQOnTheRight) {
  // Two tones at 48000 Hz, one below zero and one above, to check both sign and scale.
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

TEST_F(DemodCliTest, GeneratorTakesEveryFormOfItsOptions) {
  // Reference in the long form with separate values; --tone -300 has no amplitude after it.
  iqgen({"--rate", "8000", "--seconds", "0.3", "--tone", "100:0.1", "--tone", "-300",
         "--noise", "0.01", "ref.wav"});
  // Short options, -s=, --tone= and -t with a negative value must give the same bytes.
  iqgen({"-r", "8000", "-s=0.3", "--tone=100:0.1", "-t", "-300", "-n", "0.01", "a.wav"});
  EXPECT_EQ(read_file("a.wav"), read_file("ref.wav"));
  // All options are given as --opt=value and the file as "-", so the WAV goes to standard output,
  // here b.wav.
  const ProcessResult r = run(ZERBIN_IQGEN, {"--rate=8000", "--seconds=0.3", "--tone=100:0.1",
                                             "--tone=-300", "--noise=0.01", "-"},
                              {"/dev/null", "b.wav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file("b.wav"), read_file("ref.wav"));
}

TEST_F(DemodCliTest, GeneratorAnswersVersionAndRefusesBadUsageWith2) {
  EXPECT_EQ(run(ZERBIN_IQGEN, {"-V"}, {"/dev/null", "v.txt"}).exit_code, 0);
  EXPECT_EQ(read_file("v.txt").rfind("zerbin-iqgen 0.", 0), 0u) << read_file("v.txt");
  // No file, two files, a rate that is not a number, an unknown option, a bad tone, and --rate
  // with no value.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"a.wav", "b.wav"}, {"--rate=fast", "a.wav"},
        {"--demo=yes", "a.wav"}, {"--tone", "x", "a.wav"}, {"--rate"}}) {
    const ProcessResult r = run(ZERBIN_IQGEN, args);
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_NE(r.err.find("usage: zerbin-iqgen"), std::string::npos) << r.err;
  }
  // No bad usage may leave a.wav behind.
  EXPECT_FALSE(std::filesystem::exists("a.wav"));
}

TEST_F(DemodCliTest, DemoSceneIsHeardAtStartup) {
  // The generator's demo scene, demodulated with the settings the program starts with.
  iqgen({"--demo", "--rate", "32000", "--seconds", "3", "demo.wav"});
  const ProcessResult r = demod({"demo.wav", "out.wav"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Something must be audible: RMS above 300 after settling.
  EXPECT_GT(rms(read_wav("out.wav").samples, kSettle), 300.0);
}

}  // namespace
}  // namespace zerbin::test
