// zerbin.ini through start-up and saving: how lines are found, which line
// a save rewrites, what it leaves alone, and when saving is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/errors/app_error.h"
#include "platform/numtext/numtext.h"
#include "receiver_rig.h"

namespace zerbin::test {
namespace {

class SettingsFileTest : public TempFolderTest {
 protected:
  Rig rig;
};

// The eight keys as a save writes them for the default settings.
const std::string kSavedDefaults =
    "samplefrequenz=32000\r\nLO_QRG=7074\r\ndelay=0\r\ngain=1\r\n"
    "cwu=500\r\ncwo=1000\r\nssbu=300\r\nssbo=2700\r\n";

struct RoundTripCase {
  const char* name;
  std::string file;   // as the user left it
  std::string saved;  // after start-up and one save
};

std::vector<RoundTripCase> round_trip_cases() {
  return {
      {"PlainFileIsRewrittenUnchanged", kSavedDefaults, kSavedDefaults},
      {"KeyInOtherLettersIsFoundAndRespelled",
       "SampleFrequenz=32000\r\nlo_qrg=7074\r\nDELAY=0\r\nGain=1\r\n"
       "CWU=500\r\ncwO=1000\r\nSSBU=300\r\nSsbo=2700\r\n",
       kSavedDefaults},
      {"BlankAfterEqualsIsAccepted",
       "samplefrequenz= 32000\r\nLO_QRG=  7074\r\ndelay=0\r\ngain=1\r\n"
       "cwu= 500\r\ncwo=1000\r\nssbu=300\r\nssbo= -2700\r\n",
       "samplefrequenz=32000\r\nLO_QRG=7074\r\ndelay=0\r\ngain=1\r\n"
       "cwu=500\r\ncwo=1000\r\nssbu=300\r\nssbo=-2700\r\n"},
      {"FirstOfTwoLinesIsReadAndRewrittenTheSecondStays",
       kSavedDefaults + "cwu=999\r\nssbo=9\r\n", kSavedDefaults + "cwu=999\r\nssbo=9\r\n"},
      {"ForeignLinesStayInPlace",
       "[zerbin]\r\nsamplefrequenz=32000\r\n# comment\r\nLO_QRG=7074\r\n\r\n"
       "delay =5\r\ndelay=0\r\nno equals sign\r\ngain=1\r\ncwu=500\r\ncwo=1000\r\n"
       "colour=blue\r\nssbu=300\r\nssbo=2700\r\n=\r\n",
       "[zerbin]\r\nsamplefrequenz=32000\r\n# comment\r\nLO_QRG=7074\r\n\r\n"
       "delay =5\r\ndelay=0\r\nno equals sign\r\ngain=1\r\ncwu=500\r\ncwo=1000\r\n"
       "colour=blue\r\nssbu=300\r\nssbo=2700\r\n=\r\n"},
      {"EightBitBytesAreKept", "call=\xE4\xF6\xFC\xDF\r\n" + kSavedDefaults,
       "call=\xE4\xF6\xFC\xDF\r\n" + kSavedDefaults},
      {"LineFeedEndingsBecomeCrLf",
       "samplefrequenz=32000\nLO_QRG=7074\ndelay=0\ngain=1\ncwu=500\ncwo=1000\nssbu=300\nssbo=2700",
       kSavedDefaults},
      {"LoneCrEndingsBecomeCrLf",
       "samplefrequenz=32000\rLO_QRG=7074\rdelay=0\rgain=1\rcwu=500\rcwo=1000\rssbu=300\rssbo=2700\r",
       kSavedDefaults},
      {"TextAfterANulIsDropped", kSavedDefaults + '\0' + "ssbo=1\r\njunk\r\n", kSavedDefaults},
      {"CorrectedRateIsWrittenBack",
       "samplefrequenz=44100\r\nLO_QRG=7074\r\ndelay=0\r\ngain=1\r\n"
       "cwu=500\r\ncwo=1000\r\nssbu=300\r\nssbo=2700\r\n",
       kSavedDefaults},
  };
}

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class SettingsRoundTripTest : public SettingsFileTest,
                              public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(SettingsRoundTripTest, SaveRewritesOnlyTheFirstLineOfEachKey) {
  write_file("zerbin.ini", GetParam().file);
  ASSERT_NO_THROW(rig.rx.initsys());
  ASSERT_NO_THROW(rig.rx.save_settings());
  EXPECT_EQ(read_file("zerbin.ini"), GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsRoundTripTest, ::testing::ValuesIn(round_trip_cases()));

TEST_F(SettingsFileTest, DuplicateKeyIsReadFromItsFirstLine) {
  write_file("zerbin.ini", kSavedDefaults + "ssbo=3000\r\n");
  ASSERT_NO_THROW(rig.rx.initsys());
  EXPECT_EQ(rig.rx.state.ssbo, 2700);
}

TEST_F(SettingsFileTest, SaveWritesTheCurrentValuesInPlace) {
  write_file("zerbin.ini", "# mine\r\n" + kSavedDefaults);
  ASSERT_NO_THROW(rig.rx.initsys());
  ReceiverState& s = rig.rx.state;
  s.iq_delay = -17;
  s.iq_gain = 0.25;
  s.cwu = 450;
  s.cwo = 950;
  s.ssbo = 3100;
  ASSERT_NO_THROW(rig.rx.save_settings());
  EXPECT_EQ(read_file("zerbin.ini"),
            "# mine\r\nsamplefrequenz=32000\r\nLO_QRG=7074\r\ndelay=-17\r\ngain=0" +
                decimal_separator() + "25\r\ncwu=450\r\ncwo=950\r\nssbu=300\r\nssbo=3100\r\n");
}

TEST_F(SettingsFileTest, GainIsWrittenInTheShortestFormThatReadsBack) {
  write_file("zerbin.ini", kSavedDefaults);
  ASSERT_NO_THROW(rig.rx.initsys());
  rig.rx.state.iq_gain = 12345 / 10000.0;  // as the gain slider sets it
  ASSERT_NO_THROW(rig.rx.save_settings());

  Rig again;
  ASSERT_NO_THROW(again.rx.initsys());
  EXPECT_EQ(again.rx.state.iq_gain, 1.2345);
  EXPECT_EQ(again.rx.settings->Values("gain"), "1" + decimal_separator() + "2345");
}

// Start-up refuses a file that lacks a key, so a list without one arises
// only when the list itself is changed; the keys then go to its end.
TEST_F(SettingsFileTest, KeysMissingFromTheListAreAppendedInSaveOrder) {
  write_file("zerbin.ini", kSavedDefaults);
  ASSERT_NO_THROW(rig.rx.initsys());
  rig.rx.settings->Clear();
  rig.rx.settings->Add("ssbu=1");
  rig.rx.settings->Add("other=x");
  ASSERT_NO_THROW(rig.rx.save_settings());
  EXPECT_EQ(read_file("zerbin.ini"),
            "ssbu=300\r\nother=x\r\nsamplefrequenz=32000\r\nLO_QRG=7074\r\ndelay=0\r\n"
            "gain=1\r\ncwu=500\r\ncwo=1000\r\nssbo=2700\r\n");
}

TEST_F(SettingsFileTest, NoSaveAfterAFailedStartup) {
  const std::string file = "# keep me\r\n" + ini_text(with(default_settings(), "delay", "x"));
  write_file("zerbin.ini", file);
  EXPECT_THROW(rig.rx.initsys(), AppError);
  try {
    rig.rx.save_settings();
    FAIL() << "save_settings did not refuse";
  } catch (const AppError& e) {
    EXPECT_STREQ(e.what(), "Settings not saved: start-up did not complete");
  }
  EXPECT_EQ(read_file("zerbin.ini"), file);
}

TEST_F(SettingsFileTest, NoSaveBeforeStartup) {
  EXPECT_THROW(rig.rx.save_settings(), AppError);
  EXPECT_FALSE(std::filesystem::exists("zerbin.ini"));
}

TEST_F(SettingsFileTest, FailedWriteKeepsTheNewValuesInTheList) {
  write_file("zerbin.ini", kSavedDefaults);
  ASSERT_NO_THROW(rig.rx.initsys());
  // Something that is not a file now stands where the settings were.
  std::filesystem::remove("zerbin.ini");
  std::filesystem::create_directory("zerbin.ini");
  write_file("zerbin.ini/inside", "x");
  rig.rx.state.ssbo = 3300;
  try {
    rig.rx.save_settings();
    FAIL() << "save_settings did not fail";
  } catch (const AppError& e) {
    EXPECT_STREQ(e.what(), "Datei zerbin.ini kann nicht erstellt werden");
  }
  EXPECT_EQ(rig.rx.settings->Values("ssbo"), "3300");
  EXPECT_TRUE(std::filesystem::is_directory("zerbin.ini"));
}

}  // namespace
}  // namespace zerbin::test
