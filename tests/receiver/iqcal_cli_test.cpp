// zerbin-iqcal as the user runs it, on recordings made by zerbin-iqgen.
// The rejection it reaches is checked independently: zerbin-demod hears
// the tone on its own side and, tuned to the mirror frequency in the other
// sideband, hears its image; the ratio of the two tones' power is the
// image rejection the receiver really has.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "child_process.h"
#include "receiver_rig.h"
#include "tests/support/test_signals.h"

namespace zerbin::test {
namespace {

// What zerbin-iqcal printed on standard output comes with its result.
struct IqcalRun : ProcessResult {
  std::string out;
};

IqcalRun iqcal(const std::vector<std::string>& args) {
  IqcalRun r{run(ZERBIN_IQCAL, args, {"/dev/null", "iqcal-out.txt"}), {}};
  r.out = read_file("iqcal-out.txt");
  return r;
}

void iqgen(const std::vector<std::string>& args) {
  const ProcessResult r = run(ZERBIN_IQGEN, args);
  ASSERT_TRUE(r.exited && r.exit_code == 0) << r.err;
}

// Power of the 1000 Hz tone that zerbin-demod plays with this mode and
// tuning, after the first half second (the filters' start).
double heard_power(const std::string& mode, int tune_hz, const std::string& iq) {
  const std::string out = mode + std::to_string(tune_hz) + ".wav";
  const ProcessResult r =
      run(ZERBIN_DEMOD, {"--mode", mode, "--tune", std::to_string(tune_hz), iq, out});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const WavContent wav = read_wav(out);
  std::vector<double> x = to_double(wav.samples);
  x.erase(x.begin(), x.begin() + std::min<std::size_t>(x.size(), 4000));
  return tone_power(x, 1000.0, 8000.0);
}

// The tone at +3000 Hz is heard at 1000 Hz in USB tuned to +2000; its
// image at -3000 Hz at 1000 Hz in LSB tuned to -2000.
double rejection_heard_db(const std::string& iq) {
  return 10.0 * std::log10(heard_power("usb", 2000, iq) / heard_power("lsb", -2000, iq));
}

class IqcalCli : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    write_file("zerbin.ini", ini_text(with(default_settings(), "samplefrequenz", "48000")));
  }
};

// The goal: 1 dB of gain error and 5 us of skew, about 23 dB untrimmed;
// after zerbin-iqcal --save the receiver rejects the image by 60 dB or more.
TEST_F(IqcalCli, SaveReachesSixtyDbHeardThroughTheReceiver) {
  iqgen({"--rate", "48000", "--seconds", "3", "--tone", "3000:0.3", "--noise", "0.0001",
         "--gain-error", "1", "--skew", "5", "goal.wav"});
  const double before = rejection_heard_db("goal.wav");
  EXPECT_NEAR(before, 22.6, 1.5);

  const std::string ini_before = read_file("zerbin.ini");
  const IqcalRun look = iqcal({"goal.wav"});
  ASSERT_EQ(look.exit_code, 0) << look.err;
  EXPECT_NE(look.out.find("Signal at +3.0 kHz"), std::string::npos) << look.out;
  EXPECT_NE(look.out.find("current trim (gain 1, delay 0us): 22.6 dB"), std::string::npos)
      << look.out;
  EXPECT_NE(look.out.find("Best trim: gain 0.8913, delay 5us"), std::string::npos) << look.out;
  EXPECT_EQ(read_file("zerbin.ini"), ini_before) << "nothing is written without --save";

  const IqcalRun save = iqcal({"--save", "goal.wav"});
  ASSERT_EQ(save.exit_code, 0) << save.err;
  Settings saved = with(default_settings(), "samplefrequenz", "48000");
  saved = with(with(saved, "delay", "50"), "gain", "0.8913");
  EXPECT_EQ(read_file("zerbin.ini"), ini_text(saved));

  const double after = rejection_heard_db("goal.wav");
  EXPECT_GE(after, 60.0);
  std::printf("[ figures  ] heard through zerbin-demod: %.1f dB before, %.1f dB after --save\n",
              before, after);

  // Measured again from the saved trim, the image is gone into the noise.
  const IqcalRun again = iqcal({"goal.wav"});
  EXPECT_NE(again.out.find("current trim (gain 0.8913, delay 5us): more than"), std::string::npos)
      << again.out;
}

TEST_F(IqcalCli, NoSignalIsSaidAndNothingIsSaved) {
  iqgen({"--rate", "48000", "--seconds", "1", "--noise", "0.01", "noise.wav"});
  const std::string ini_before = read_file("zerbin.ini");
  const IqcalRun r = iqcal({"--save", "noise.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("no signal strong enough"), std::string::npos) << r.err;
  EXPECT_EQ(read_file("zerbin.ini"), ini_before);
}

TEST_F(IqcalCli, ARecordingAtAnotherRateIsRefused) {
  iqgen({"--rate", "16000", "--seconds", "1", "--tone", "3000", "slow.wav"});
  const IqcalRun r = iqcal({"slow.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("16000"), std::string::npos) << r.err;
}

TEST_F(IqcalCli, BadUsageExitsWithTwo) {
  EXPECT_EQ(iqcal({}).exit_code, 2);
  EXPECT_EQ(iqcal({"a.wav", "b.wav"}).exit_code, 2);
  EXPECT_EQ(iqcal({"--frobnicate", "a.wav"}).exit_code, 2);
  const IqcalRun help = iqcal({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--save"), std::string::npos);
}

TEST_F(IqcalCli, AFailedStartUpIsReported) {
  write_file("zerbin.ini", ini_text(with(default_settings(), "gain", nullptr)));
  iqgen({"--rate", "32000", "--seconds", "1", "--tone", "3000", "in.wav"});
  const IqcalRun r = iqcal({"in.wav"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
}  // namespace zerbin::test
