// zerbin.ini through start-up and saving: how lines are found, which line
// a save rewrites, what it leaves alone, and when saving is refused.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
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

class SettingsRoundTripTest : public ::testing::WithParamInterface<RoundTripCase>, public SettingsFileTest {};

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

// ---------------------------------------------------------------------------
// A save killed at any point: after the next start-up the file holds what
// one of the saves wrote, never nothing and never part of one. Where the
// file must be rewritten in place (a second hard link, another group) the
// copy written beside it first brings it back.

struct KilledSaveCase {
  const char* name;
  bool (*prepare)();  // false: the case cannot be made here
};

void PrintTo(const KilledSaveCase& c, std::ostream* os) { *os << c.name; }

class KilledSaveTest : public ::testing::WithParamInterface<KilledSaveCase>, public SettingsFileTest {};

TEST_P(KilledSaveTest, NextStartupFindsTheFileWhole) {
  // Two saves of very different lengths, one after the other.
  const std::string long_note(6000, 'n');
  const std::string long_file = "note=" + long_note + "\r\n" + ini_text(default_settings());
  const std::string short_file = "note=\r\n" + ini_text(with(default_settings(), "ssbo", "2800"));
  std::mt19937 random(26);  // the same kill times on every run
  std::uniform_int_distribution<int> delay_us(0, 4000);
  int restored = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    write_file("zerbin.ini", short_file);
    if (!GetParam().prepare()) GTEST_SKIP() << "this user cannot make the case";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      try {
        Rig saver;
        saver.rx.initsys();
        saver.rx.defer_disk_flush = round % 2 == 1;  // as during a slider's move
        for (long k = 0;; ++k) {
          saver.rx.settings->SetValue("note", k % 2 == 0 ? long_note : "");
          saver.rx.state.ssbo = k % 2 == 0 ? 2700 : 2800;
          saver.rx.save_settings();
          if (k == 0) (void)!write(ready[1], "x", 1);
        }
      } catch (...) {
        _exit(1);
      }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);  // the first save is done
    close(ready[0]);
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    const bool copy_left = std::filesystem::exists(".zerbin.ini.copy");
    Rig next;
    ASSERT_NO_THROW(next.rx.initsys());
    const std::string file = read_file("zerbin.ini");
    ASSERT_TRUE(file == long_file || file == short_file) << file.size() << " bytes";
    EXPECT_FALSE(std::filesystem::exists(".zerbin.ini.copy"));
    restored += copy_left;
    std::filesystem::remove("other-name.ini");
  }
  // Kills fell inside in-place rewrites (the copy was there) or the case
  // never rewrites in place.
  RecordProperty("restored", restored);
}

bool second_hard_link() {
  std::filesystem::create_hard_link("zerbin.ini", "other-name.ini");
  return true;
}

// As every file in a set-group-ID shared folder: a group other than ours.
bool another_group() {
  gid_t other = getegid() == 0 ? 12345 : 0;
  if (getegid() != 0) {
    gid_t groups[64];
    const int count = getgroups(64, groups);
    other = getegid();
    for (int k = 0; k < count; ++k) {
      if (groups[k] != getegid()) other = groups[k];
    }
    if (other == getegid()) return false;
  }
  return chown("zerbin.ini", static_cast<uid_t>(-1), other) == 0;
}

bool plain_file() { return true; }

INSTANTIATE_TEST_SUITE_P(Files, KilledSaveTest,
                         ::testing::Values(KilledSaveCase{"HardLinked", second_hard_link},
                                           KilledSaveCase{"OfAnotherGroup", another_group},
                                           KilledSaveCase{"Plain", plain_file}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zerbin::test
