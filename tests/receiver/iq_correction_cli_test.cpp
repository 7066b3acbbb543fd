// The full I/Q correction end to end, as the user makes and uses it:
// zerbin-iqgen records a synthetic front end (a sweep for calibration),
// zerbin-iqcal --correct fits and stores the correction, and zerbin-demod
// --iq-correction hears a second recording with the same front end. The
// rejection is what the receiver's audio shows: a tone's power heard in
// its own sideband over its image's power heard, tuned to the mirror
// offset, in the other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "receiver_rig.h"
#include "tests/support/test_signals.h"

namespace zerbin::test {
namespace {

// Runs a tool and fails the test unless the tool exited normally with code 0, naming the tool and
// its error output. As a fatal gtest assertion inside a void helper, it ends only this helper; the
// calling test carries on.
void tool(const char* program, const std::vector<std::string>& args) {
  const ProcessResult r = run(program, args);
  ASSERT_TRUE(r.exited && r.exit_code == 0) << program << ": " << r.err;
}

// A synthetic front end: the error options handed to zerbin-iqgen, and the least rejection in dB
// that every offset must reach once corrected.
struct FrontEnd {
  const char* name;
  std::vector<std::string> errors;  // zerbin-iqgen's options
  double goal_db;
};

// Gain, phase and skew errors together must be corrected to 60 dB. The I-channel low-pass only
// needs to reach 50 dB.
const FrontEnd kGainPhaseSkew{"1 dB, 2 deg, 5 us",
                              {"--gain-error", "1", "--phase-error", "2", "--skew", "5"},
                              60.0};
const FrontEnd kLowPassOnI{"I through a 15 kHz low-pass", {"--lowpass-i", "15000"}, 50.0};

// The front end is held by pointer so the name generator below can tell the two cases apart by
// address.
struct Goal {
  const FrontEnd* front_end;
  int rate;
};

// Offsets (Hz, above the centre; each is also tried below it) from 1 kHz
// to 0.45 x rate.
std::vector<int> offsets_for(int rate) {
  // At 48000 Hz, top is 21600 and the list is 1000, 2000, 3000, then every 2000 up to 21000, then
  // 21600. At 16000 Hz it is 1000 to 7000 in steps of 1000, then 7200. Because the loop stops
  // below top, top is never listed twice.
  const int top = rate * 45 / 100;
  std::vector<int> hz;
  const int step = rate >= 48000 ? 2000 : 1000;
  for (int f = 1000; f < top; f += (f < 3000 ? 1000 : step)) hz.push_back(f);
  hz.push_back(top);
  return hz;
}

// A test folder that is also where the user's preferences live.
class PreferencesFolderTest : public TempFolderTest {
 protected:
  // Points XDG_CONFIG_HOME at config inside the test folder, so the tools store preferences under
  // config/zerbin/zerbin.conf. The caller's value, or its absence, is remembered so TearDown can
  // restore it.
  void SetUp() override {
    TempFolderTest::SetUp();
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    if (previous) previous_config_ = previous;
    had_config_ = previous != nullptr;
    setenv("XDG_CONFIG_HOME", (std::filesystem::current_path() / "config").c_str(), 1);
  }
  // Restores the variable before the base TearDown, so later tests see the environment as it was.
  void TearDown() override {
    if (had_config_) setenv("XDG_CONFIG_HOME", previous_config_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    TempFolderTest::TearDown();
  }

 private:
  std::string previous_config_;
  bool had_config_ = false;
};

class IqCorrectionGoals : public ::testing::WithParamInterface<Goal>, public PreferencesFolderTest {
 protected:
  void SetUp() override {
    PreferencesFolderTest::SetUp();
    // zerbin.ini carries the case's rate, so the receiver settings the tools read match the rate
    // of the recordings.
    write_file("zerbin.ini",
               ini_text(with(default_settings(), "samplefrequenz",
                             std::to_string(GetParam().rate).c_str())));
  }

  // Appends the rate and the front end's error options after the caller's arguments. Every
  // recording made with this helper therefore shares one front end.
  std::vector<std::string> front_end(std::vector<std::string> args) const {
    const Goal& g = GetParam();
    args.insert(args.end(), {"--rate", std::to_string(g.rate)});
    args.insert(args.end(), g.front_end->errors.begin(), g.front_end->errors.end());
    return args;
  }

  // Power of the 1000 Hz tone zerbin-demod plays in this mode and tuning,
  // after its first half second.
  double heard_power(const std::string& iq, const std::string& mode, int tune_hz,
                     bool corrected) {
    std::vector<std::string> args = {"--mode", mode, "--tune", std::to_string(tune_hz)};
    if (corrected) args.push_back("--iq-correction");
    args.insert(args.end(), {iq, "heard.wav"});
    const ProcessResult r = run(ZERBIN_DEMOD, args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<double> x = to_double(read_wav("heard.wav").samples);
    // Drops the first 4000 samples, which is half a second at the 8000 Hz audio rate passed to
    // tone_power. The min keeps a shorter file from being erased past its end.
    x.erase(x.begin(), x.begin() + std::min<std::size_t>(x.size(), 4000));
    return tone_power(x, 1000.0, 8000.0);
  }

  // A tone at `offset` (signed Hz) heard at 1000 Hz in its sideband, over
  // its image heard at 1000 Hz in the other.
  double rejection_db(int offset, bool corrected) {
    // Each offset's recording is made once and reused. The uncorrected and corrected measurements
    // thus hear the same file.
    const std::string iq = "tone" + std::to_string(offset) + ".wav";
    if (!std::filesystem::exists(iq)) {
      tool(ZERBIN_IQGEN, front_end({"--seconds", "1.5", "--noise", "0.0001", "--tone",
                                    std::to_string(offset) + ":0.3", iq}));
    }
    // For offset 3000: tune is 2000, the tone is heard in usb at 1000 Hz, and its image at -3000
    // is heard in lsb tuned to -2000. For -3000 the roles swap: lsb at -2000 over usb at 2000.
    const int sign = offset > 0 ? 1 : -1;
    const int tune = offset - sign * 1000;
    const std::string own = sign > 0 ? "usb" : "lsb", other = sign > 0 ? "lsb" : "usb";
    return 10.0 * std::log10(heard_power(iq, own, tune, corrected) /
                             heard_power(iq, other, -tune, corrected));
  }
};

TEST_P(IqCorrectionGoals, OneCalibrationRejectsTheImageAtEveryOffset) {
  const Goal& g = GetParam();
  tool(ZERBIN_IQGEN, front_end({"--seconds", "10", "--sweep", "--noise", "0.0001", "sweep.wav"}));
  // Calibrates from the 10 s sweep. The tool's report is read back from fit.txt to check it names
  // the 40 m band and this rate.
  const ProcessResult fit = run(ZERBIN_IQCAL, {"--correct", "sweep.wav"}, {"/dev/null", "fit.txt"});
  ASSERT_EQ(fit.exit_code, 0) << fit.err;
  const std::string table = read_file("fit.txt");
  EXPECT_NE(table.find("Stored the correction for the 40 m band at " + std::to_string(g.rate) +
                       " Hz"),
            std::string::npos)
      << table;

  // The worst figures start at 1e9 so the first measurement replaces them. They are only printed;
  // the per-offset expectation does the checking.
  double worst_before = 1e9, worst_after = 1e9;
  std::string figures;
  for (int f : offsets_for(g.rate)) {
    // Each offset is measured both above and below the centre, since the image of one lies at the
    // other.
    for (int offset : {f, -f}) {
      const double before = rejection_db(offset, false);
      const double after = rejection_db(offset, true);
      EXPECT_GE(after, g.front_end->goal_db) << "at " << offset << " Hz";
      worst_before = std::min(worst_before, before);
      worst_after = std::min(worst_after, after);
      char line[96];
      std::snprintf(line, sizeof line, "  %+7d Hz  %6.1f  %6.1f\n", offset, before, after);
      figures += line;
    }
  }
  std::printf("[ figures  ] %s at %d Hz, heard through zerbin-demod (dB, before / after):\n%s"
              "[ figures  ] worst: %.1f before, %.1f after\n",
              g.front_end->name, g.rate, figures.c_str(), worst_before, worst_after);
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, IqCorrectionGoals,
                         ::testing::Values(Goal{&kGainPhaseSkew, 48000},
                                           Goal{&kGainPhaseSkew, 16000},
                                           Goal{&kLowPassOnI, 48000},
                                           Goal{&kLowPassOnI, 16000}),
                         [](const ::testing::TestParamInfo<Goal>& info) {
                           // Yields names such as GainPhaseSkewAt48000. Any front end other than
                           // kGainPhaseSkew is named LowPassOnI.
                           return std::string(info.param.front_end == &kGainPhaseSkew
                                                  ? "GainPhaseSkew"
                                                  : "LowPassOnI") +
                                  "At" + std::to_string(info.param.rate);
                         });

class IqCorrectionUse : public PreferencesFolderTest {
 protected:
  void SetUp() override {
    PreferencesFolderTest::SetUp();
    // Every test here starts from zerbin.ini at 16000 Hz and a 2 s sweep with 1 dB of gain error.
    write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "16000")));
    tool(ZERBIN_IQGEN, {"--rate", "16000", "--seconds", "2", "--sweep", "--gain-error", "1",
                        "sweep.wav"});
  }
};

TEST_F(IqCorrectionUse, IsStoredPerBandAndRateAndNeverInZerbinIni) {
  const std::string ini = read_file("zerbin.ini");
  // The correction goes to the preferences file, keyed by rate and band, and zerbin.ini must come
  // out byte for byte as it was.
  ASSERT_EQ(run(ZERBIN_IQCAL, {"--correct", "sweep.wav"}).exit_code, 0);
  EXPECT_EQ(read_file("zerbin.ini"), ini);
  const std::string prefs = read_file("config/zerbin/zerbin.conf");
  EXPECT_NE(prefs.find("16000Hz\\40m\\taps="), std::string::npos) << prefs;

  // The LO moved to 20 m: nothing is stored there, and zerbin-demod says so.
  write_file("zerbin.ini", ini_text(with(with(default_settings(), "samplefrequenz", "16000"),
                                         "LO_QRG", "14074")));
  const ProcessResult r = run(ZERBIN_DEMOD, {"--iq-correction", "sweep.wav", "out.wav"});
  // With nothing stored for the current band, zerbin-demod exits with 1, names the band and rate,
  // and writes no output file.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no I/Q correction is stored for the 20 m band at 16000 Hz"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists("out.wav"));
}

TEST_F(IqCorrectionUse, NoiseAloneIsSaidAndNothingIsStored) {
  tool(ZERBIN_IQGEN, {"--rate", "16000", "--seconds", "2", "--noise", "0.01", "--gain-error", "1",
                      "noise.wav"});
  // A recording of noise alone is refused with exit code 1, and the preferences file is never
  // created.
  const ProcessResult r = run(ZERBIN_IQCAL, {"--correct", "noise.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no signal strong enough"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists("config/zerbin/zerbin.conf"));
}

TEST_F(IqCorrectionUse, AnUnreadableStoredCorrectionIsNamedNotUsed) {
  std::filesystem::create_directories("config/zerbin");
  // A stored taps entry holding three items, one not a number, is rejected by count: zerbin-demod
  // requires 126 numbers.
  write_file("config/zerbin/zerbin.conf", "[iqCorrection]\n16000Hz\\40m\\taps=1 2 x\n");
  const ProcessResult r = run(ZERBIN_DEMOD, {"--iq-correction", "sweep.wav", "out.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("is not 126 numbers"), std::string::npos) << r.err;
}

TEST_F(IqCorrectionUse, TheFrameByFramePathIsRefused) {
  const ProcessResult r = run(ZERBIN_DEMOD, {"--iq-correction", "--signal-path", "frame",
                                             "sweep.wav", "out.wav"});
  // Asking for the correction on the frame-by-frame signal path is an option error, exit code 2,
  // not exit code 1.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--iq-correction works in blocks"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace zerbin::test
